#pragma once
// Text built in one buffer that grows as a vector does: appending to a QByteArray costs far
// more per call, and writing a profile file makes several calls per key.

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>

class TextBuffer {
  public:
    explicit TextBuffer(qsizetype reserve = 0) : bytes_(reserve, Qt::Uninitialized) {}

    qsizetype size() const { return size_; }
    char* data() { return bytes_.data(); }
    char back() const { return bytes_[size_ - 1]; }

    void append(const char* text, qsizetype length) {
        if (size_ + length > bytes_.size())
            bytes_.resize(std::max(bytes_.size() * 2, size_ + length));
        std::memcpy(bytes_.data() + size_, text, size_t(length));
        size_ += length;
    }
    void append(QByteArrayView text) { append(text.data(), text.size()); }
    void append(char c) { append(&c, 1); }

    // Room for `length` bytes after the text, which grow() then makes part of it: a caller
    // may write there and keep the text as it was.
    char* room(qsizetype length) {
        if (size_ + length > bytes_.size())
            bytes_.resize(std::max(bytes_.size() * 2, size_ + length));
        return bytes_.data() + size_;
    }
    void grow(qsizetype length) { size_ += length; }

    // The text, leaving the buffer empty.
    QByteArray take() {
        bytes_.resize(size_);
        size_ = 0;
        QByteArray taken;
        taken.swap(bytes_);
        return taken;
    }

  private:
    QByteArray bytes_;
    qsizetype size_ = 0;
};
