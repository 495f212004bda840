#pragma once
// A reply body kept whole for the exchange: in memory while it is among the newest, else in a
// file of the user's cache folder that goes with the last record holding it.

#include <QByteArray>
#include <QString>
#include <memory>

class QTemporaryFile;

class ReplyBody {
  public:
    ReplyBody() = default;
    ReplyBody(const QByteArray& bytes) : bytes_(bytes), size_(bytes.size()) {} // NOLINT

    // The whole body, read back from its file when it was moved there. A file that can no
    // longer be read gives what it still holds.
    QByteArray bytes() const;
    // The first `count` bytes, without reading the rest.
    QByteArray left(qsizetype count) const;
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }

    // Moves the bytes into a new file in `folder`, made if missing; they stay in memory when
    // the file cannot be written.
    void moveToFile(const QString& folder);
    bool inFile() const { return file_ != nullptr; }
    // The bytes this body holds in memory.
    qsizetype bytesInMemory() const { return bytes_.size(); }

  private:
    QByteArray bytes_;
    std::shared_ptr<QTemporaryFile> file_; // copies of a record share the file
    qsizetype size_ = 0;
};
