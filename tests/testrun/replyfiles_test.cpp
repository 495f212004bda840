// Reply files that an earlier run left in the temporary folder: ours go, nothing else does.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include "tempfiles.h"
#include "testrun/replyfiles.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

class StaleReplyFiles : public TempDirTest {
  protected:
    // A file last written `age` seconds before `now`.
    QString leave(const QString& name, qint64 age) {
        // The time is set after the content is written, since writing would make the file new
        // again. The handle has to be open for setFileTime and closes when the method returns.
        const QString file = path(name);
        writeBytes(file, "<p>reply</p>");
        QFile handle(file);
        EXPECT_TRUE(handle.open(QIODevice::ReadWrite));
        EXPECT_TRUE(handle.setFileTime(now.addSecs(-age), QFileDevice::FileModificationTime));
        return file;
    }

    // Taken once for each test, so the ages of the files and the clean-up are measured against the
    // same moment.
    const QDateTime now = QDateTime::currentDateTime();
    static constexpr qint64 Hour = 60 * 60;
};

TEST_F(StaleReplyFiles, OnlyOldFilesNamedAsOursAreRemoved) {
    // What the program itself names a reply file.
    QTemporaryFile own(replyFileTemplate(dir.path()));
    ASSERT_TRUE(own.open());
    own.setAutoRemove(false);
    const QString earlierRun = own.fileName();
    own.close();
    leave(QFileInfo(earlierRun).fileName(), Hour);
    const QString alsoEarlier = leave("engbldr-reply-Zz09aB.html", 2 * 24 * Hour);
    const QString staleBody = leave("engbldr-reply-Qq11Ww.body", Hour);
    const QStringList staying{
        leave("engbldr-reply-Ab12Cd.html", 60),       // another copy of the program runs now
        leave("engbldr-reply-Ab12Cd.htm", Hour),      // similar names of someone else's
        leave("engbldr-reply-Ab12Cd.html.bak", Hour), //
        leave("my-engbldr-reply-Ab12Cd.html", Hour),  //
        leave("engbldr-reply-Ab1.html", Hour),        //
        leave("engbldr-reply-Ab_2Cd.html", Hour),     //
        leave(QString::fromUtf8("engbldr-reply-Ab1\u0663Cd.html"), Hour), // a digit, not ASCII
        leave("engbldr-reply-Ab12Cd.body.html", Hour), //
        leave("notes.html", Hour),
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("engbldr-reply-Fo1der.html"));

    EXPECT_EQ(removeStaleReplyFiles(dir.path(), now), 3);

    EXPECT_FALSE(QFile::exists(earlierRun));
    EXPECT_FALSE(QFile::exists(alsoEarlier));
    EXPECT_FALSE(QFile::exists(staleBody));
    for (const QString& file : staying)
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_TRUE(QFileInfo(path("engbldr-reply-Fo1der.html")).isDir());
}

#ifdef Q_OS_UNIX
TEST_F(StaleReplyFiles, AnotherUsersFileStays) {
    const QString file = leave("engbldr-reply-Ab12Cd.html", Hour);
    const QString link = path("engbldr-reply-Li9kEd.html");
    ASSERT_TRUE(QFile::link(file, link));
    if (::getuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);

    EXPECT_EQ(removeStaleReplyFiles(dir.path(), now), 0);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}
#endif

} // namespace
