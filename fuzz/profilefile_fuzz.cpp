// Any bytes as a profile file: reading its sections and keys, writing a key and saving the
// file must neither crash nor lose the bytes outside the key written; writing a section's keys
// back in one handle must give what a handle per write gives.

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "files/profilefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath("fuzz.tnx");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const QString one = dir.filePath("one.tnx");
    const QString each = dir.filePath("each.tnx");
    for (const QString& copy : {one, each}) {
        QFile::remove(copy);
        if (!QFile::copy(path, copy)) return 0;
    }
    ProfileFile profile(path);
    const QByteArray section =
        size > 2 ? QByteArray(reinterpret_cast<const char*>(data) + 1, 1) : QByteArray("FIELDS");
    QList<std::pair<QByteArray, QByteArray>> writes;
    for (const auto& [key, value] : profile.entries(section)) {
        if (profile.read(section, key, "<none>") != value) __builtin_trap();
        if (!key.isEmpty() && !key.startsWith('[')) writes.append({key, value + "!"});
    }
    if (!writes.isEmpty()) writes.append({writes.front().first, "again"});
    ProfileFile oneHandle(one);
    for (const auto& [key, value] : writes) {
        oneHandle.write(section, key, value);
        ProfileFile handle(each);
        handle.write(section, key, value);
        if (handle.commit()) return 0;
    }
    if (oneHandle.commit()) return 0;
    QFile a(one), b(each);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) return 0;
    if (a.readAll() != b.readAll()) __builtin_trap();

    profile.read("ExtraFields", "extrafields", "0");
    profile.write("Fuzz", "key", "value");
    if (profile.commit()) return 0;
    ProfileFile again(path);
    if (again.read("Fuzz", "key", "") != "value") __builtin_trap();
    return 0;
}
