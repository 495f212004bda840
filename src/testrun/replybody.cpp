#include "testrun/replybody.h"

#include <QDir>
#include <QTemporaryFile>

#include "testrun/replyfiles.h"

namespace {

QByteArray readFrom(QTemporaryFile& file, qsizetype count) {
    // The file stays open from its writing on: a cleaner of the folder cannot take it while
    // it is in use, and it is removed when closed.
    if (!file.seek(0)) return {};
    return file.read(count);
}

} // namespace

QByteArray ReplyBody::bytes() const {
    return file_ ? readFrom(*file_, size_) : bytes_;
}

QByteArray ReplyBody::left(qsizetype count) const {
    return file_ ? readFrom(*file_, qMin(count, size_)) : bytes_.left(count);
}

void ReplyBody::moveToFile(const QString& folder) {
    if (file_ || bytes_.isEmpty() || !QDir().mkpath(folder)) return;
    auto file = std::make_shared<QTemporaryFile>(replyBodyFileTemplate(folder));
    if (!file->open() || file->write(bytes_) != bytes_.size() || !file->flush()) return;
    file_ = std::move(file);
    bytes_ = QByteArray();
}
