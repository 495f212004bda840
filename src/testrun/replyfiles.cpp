/*
 * Names the temporary reply files and clears out old ones. The pattern in removeStaleReplyFiles()
 * must match both templates, or files of a changed name would stay behind.
 */
#include "testrun/replyfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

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

} // namespace

QString replyFileTemplate(const QString& folder) {
    return folder + QStringLiteral("/engbldr-reply-XXXXXX.html");
}

QString replyBodyFileTemplate(const QString& folder) {
    return folder + QStringLiteral("/engbldr-reply-XXXXXX.body");
}

int removeStaleReplyFiles(const QString& folder, const QDateTime& now) {
    // What QTemporaryFile puts in place of the six Xs: letters and digits.
    static const QRegularExpression name(QRegularExpression::anchoredPattern(
        QStringLiteral("engbldr-reply-[A-Za-z0-9]{6}\\.(html|body)")));
    int removed = 0;
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("engbldr-reply-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        // Links are tested for because QDir::Files also lists links to files. A file 599 seconds
        // old stays and one of 600 goes; a write time after `now` gives a negative age and stays.
        if (file.isSymLink() || !name.match(file.fileName()).hasMatch() || !ownedByThisUser(file) ||
            file.lastModified().secsTo(now) < StaleReplyFileSeconds)
            continue;
        // A file that cannot be removed is not counted and does not stop the loop.
        if (QFile::remove(file.filePath())) ++removed;
    }
    return removed;
}
