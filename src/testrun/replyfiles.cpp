#include "testrun/replyfiles.h"

#include <QDirIterator>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

bool ownedByThisUser(const QFileInfo& file) {
#ifdef Q_OS_UNIX
    return file.ownerId() == ::getuid();
#else
    // The temporary folder is the user's own on the other platforms.
    Q_UNUSED(file);
    return true;
#endif
}

// "engbldr-reply-" with what QTemporaryFile puts in place of the six Xs (letters and
// digits), then ".html" or ".body". Checked by hand, which a temporary folder of many
// thousand entries, each name looked at once, favours over loading a pattern engine.
bool isReplyFileName(QStringView name) {
    const QLatin1StringView prefix("engbldr-reply-");
    constexpr qsizetype Filler = 6;
    if (!name.startsWith(prefix)) return false;
    const QStringView rest = name.mid(prefix.size());
    if (rest.size() != Filler + 5) return false;
    for (const QChar c : rest.first(Filler))
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z'))
            return false;
    const QStringView suffix = rest.sliced(Filler);
    return suffix == u".html" || suffix == u".body";
}

} // namespace

QString replyFileTemplate(const QString& folder) {
    return folder + QStringLiteral("/engbldr-reply-XXXXXX.html");
}

QString replyBodyFileTemplate(const QString& folder) {
    return folder + QStringLiteral("/engbldr-reply-XXXXXX.body");
}

int removeStaleReplyFiles(const QString& folder, const QDateTime& now) {
    int removed = 0;
    // Every kind of entry, so that only the names that match are looked at more closely.
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                     QDir::System);
    while (entries.hasNext()) {
        entries.next();
        if (!isReplyFileName(entries.fileName())) continue;
        const QFileInfo file = entries.fileInfo();
        if (file.isSymLink() || !file.isFile() || !ownedByThisUser(file) ||
            file.lastModified().secsTo(now) < StaleReplyFileSeconds)
            continue;
        if (QFile::remove(file.filePath())) ++removed;
    }
    return removed;
}
