#pragma once
// The editor with its engine commands at hand: boxes by name, the Save, Load and Delete
// buttons, the Load Engine Data dialog and the files of the workspace's data directory.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <ostream>

#include "editorfixture.h"
#include "messagelog.h"

class Tengineload;

class EngineCommandTest : public EditorTest {
  protected:
    void SetUp() override { makeWindow(); }

    // Every box of the editor: the four of Engine Data, the fifteen field translations
    // and the 143 category boxes, by name.
    static QStringList editorBoxes();
    // The text of a line edit or of an editable combo box, by name.
    void setText(const QString& box, const QString& text);
    QString text(const QString& box) const;
    void setExtraFields(const QStringList& entries);
    QStringList extraFields() const;
    QString engineLabel() const;
    // What the editor shows: every box by name, then the extra fields, then the label.
    QStringList editorState() const;

    void pressSave();
    void pressDelete();
    // Presses Load Engine; `action` works the dialog once it shows.
    void pressLoad(std::function<void(Tengineload& dialog)> action);
    // Presses Load Engine, types `name` into the dialog and presses OK.
    void loadByName(const QString& name);

    // Files below the data directory, byte for byte; nothing when there is no such file.
    std::optional<QByteArray> dataFile(const QString& name) const;
    void writeDataFile(const QString& name, const QByteArray& bytes) const;
    // The path as the messages name it.
    QString shownPath(const QString& relative) const;
    // The entries the dialog lists.
    static QStringList listed(const Tengineload& dialog);

    MessageLog messages;
};

// Read-only files stop nobody who runs as root.
bool runningAsRoot();

// Readable failures: texts and bytes as they stand, control characters escaped.
void PrintTo(const QByteArray& bytes, std::ostream* out);
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QStringList& texts, std::ostream* out);
