#pragma once
// Profile (INI) files: values read and written by section and key, one atomic write per handle.

#include <QByteArray>
#include <QString>
#include <optional>

// A handle serves one sequence of reads and writes. It reads the file once, when created;
// writes change the handle's copy, and commit() puts the whole file on disk in one step.
// Section and key names match without regard to ASCII letter case.
class ProfileFile {
public:
    explicit ProfileFile(QString path);

    const QString& path() const { return path_; }

    // The value, or `fallback` when the file, the section or the key is missing.
    // A key present with an empty value gives the empty text.
    QByteArray read(const QByteArray& section, const QByteArray& key,
                    const QByteArray& fallback) const;

    // Replaces the value where the key stands, or adds the key (and its section).
    void write(const QByteArray& section, const QByteArray& key, const QByteArray& value);

    // Writes the file whole and atomically when anything was written. Returns the message
    // "Unable to write to PATH" on failure, when the file is left exactly as it was.
    [[nodiscard]] std::optional<QString> commit();

private:
    QString path_;
    QByteArray text_;  // the file's bytes, with the writes applied
    bool changed_ = false;
    bool refused_ = false;  // a value that a profile file cannot hold was written
};
