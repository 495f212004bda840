#pragma once
// Real files in temporary directories for the logic tests, and a way to make writes fail.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

// A byte string literal whole, NUL bytes included.
template <size_t N> QByteArray bytesOf(const char (&literal)[N]) {
    return QByteArray(literal, N - 1);
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}

// A fresh temporary directory per test.
class TempDirTest : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

#ifdef Q_OS_UNIX
// While it lives, no file of this process may grow beyond a few bytes, so writing a new
// copy of a file fails even for root. Unix only.
class FileSizeLimit {
  public:
    static constexpr rlim_t Bytes = 64;

    FileSizeLimit() {
        signal(SIGXFSZ, SIG_IGN); // report the failure through write() instead
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
};
#endif
