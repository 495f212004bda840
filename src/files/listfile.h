#pragma once
// List files: one entry per line, always read and written whole.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The lines of the file (split at CR, LF or CR LF; empty lines are entries),
// or nothing when the file does not exist or cannot be read.
std::optional<QList<QByteArray>> readListFile(const QString& path);

// The lines of a list file as the text they stand for in Windows-1252. A list may hold millions
// of names: they stay the file's bytes, and a line becomes text only when it is asked for.
class ListLines {
  public:
    qsizetype size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    QString at(qsizetype line) const;
    // The first line that reads `line` exactly; -1 when none does.
    qsizetype indexOf(const QString& line) const;
    QStringList toStringList() const;

  private:
    friend std::optional<ListLines> readListFileLines(const QString& path);
    // A line is found from the nearest line before it whose start is kept.
    static constexpr qsizetype Stride = 64;

    QByteArray bytes_;
    qsizetype count_ = 0;
    std::vector<qsizetype> strideStarts_; // where lines 0, Stride, 2 Stride, ... start
};
std::optional<ListLines> readListFileLines(const QString& path);

// The same lines, each a text of its own.
std::optional<QStringList> readListFileText(const QString& path);

// Writes every entry followed by CR LF, whole and atomically. Returns the message
// "Cannot create file PATH" on failure, when the file is left exactly as it was.
[[nodiscard]] std::optional<QString> writeListFile(const QString& path,
                                                   const QList<QByteArray>& entries);
