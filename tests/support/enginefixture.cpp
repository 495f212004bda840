/*
 * Drives the editor's engine commands through its widgets, found by object name, so a test takes
 * the way a user's clicks take. The setters and getters share the names that editorBoxes() lists,
 * and editorState() joins those boxes, the extra fields and the label into one list, by which two
 * moments can be compared. Loading goes through a modal dialog, so its action is queued before the
 * button is clicked.
 */
#include "enginefixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <unistd.h>

#include "engines/categories.h"
#include "shell/engineloaddialog.h"
#include "shell/simplecombobox.h"

// The order is fixed, so two editorState() lists line up entry by entry.
QStringList EngineCommandTest::editorBoxes() {
    QStringList names{"aeenginename", "aeurl", "aemethod", "aeaction"};
    for (int edit = 1; edit <= 16; ++edit)
        if (edit != 9) // the field translations are Edit1 to Edit8 and Edit10 to Edit16
            names.append(QStringLiteral("Edit%1").arg(edit));
    for (int index = 0; index < Categories::Count; ++index)
        names.append(QString::fromLatin1(Categories::boxName(index)));
    return names;
}

void EngineCommandTest::setText(const QString& box, const QString& text) {
    const QByteArray name = box.toLatin1();
    // This is the one name treated as a combo box; the others are looked up as line edits, and
    // control() fails the test when no such widget exists.
    if (box == "aemethod") {
        control<QComboBox>(name.constData())->setEditText(text);
    } else if (auto* edit = control<QLineEdit>(name.constData())) {
        edit->setText(text);
    }
}

QString EngineCommandTest::text(const QString& box) const {
    if (box == "aemethod") return control<QComboBox>("aemethod")->currentText();
    const auto* edit = control<QLineEdit>(box.toLatin1().constData());
    return edit ? edit->text() : QString();
}

void EngineCommandTest::setExtraFields(const QStringList& entries) {
    auto* list = control<QListWidget>("extralist");
    list->clear();
    list->addItems(entries);
}

QStringList EngineCommandTest::extraFields() const {
    const auto* list = control<QListWidget>("extralist");
    QStringList entries;
    for (int row = 0; row < list->count(); ++row)
        entries.append(list->item(row)->text());
    return entries;
}

QString EngineCommandTest::engineLabel() const {
    return control<QLabel>("Label178")->text();
}

QStringList EngineCommandTest::editorState() const {
    QStringList state;
    for (const QString& box : editorBoxes())
        state.append(box + '=' + text(box));
    for (const QString& entry : extraFields())
        state.append("extra:" + entry);
    state.append("label:" + engineLabel());
    return state;
}

void EngineCommandTest::pressSave() {
    control<QToolButton>("btn3")->click();
}

void EngineCommandTest::pressDelete() {
    control<QToolButton>("btn4")->click();
}

void EngineCommandTest::pressLoad(std::function<void(Tengineload&)> action) {
    // Queued first, since the click below comes back only after the dialog has closed. A failed
    // ASSERT leaves just this lambda; the wrong dialog is then still open and waitForModal()
    // rejects it.
    whenModalShows([action](QWidget* modal) {
        auto* dialog = qobject_cast<Tengineload*>(modal);
        ASSERT_NE(dialog, nullptr) << "the dialog that showed is not Load Engine Data";
        action(*dialog);
    });
    control<QToolButton>("btn2")->click();
}

void EngineCommandTest::loadByName(const QString& name) {
    pressLoad([name](Tengineload& dialog) {
        dialog.findChild<QComboBox*>("toloadlist")->setEditText(name);
        dialog.findChild<QAbstractButton*>("BitBtn1")->click();
    });
}

// An empty file gives an empty array and a file that cannot be opened gives nullopt, so a test can
// tell the two apart.
std::optional<QByteArray> EngineCommandTest::dataFile(const QString& name) const {
    QFile file(workspace.filePath("data/" + name));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

void EngineCommandTest::writeDataFile(const QString& name, const QByteArray& bytes) const {
    workspace.write("data/" + name, bytes);
}

// Resolved against the process's current directory, so the result changes when that does.
QString EngineCommandTest::shownPath(const QString& relative) const {
    return QDir::toNativeSeparators(QDir(QDir::currentPath()).filePath(relative));
}

QStringList EngineCommandTest::listed(const Tengineload& dialog) {
    const auto* list = dialog.findChild<QComboBox*>("toloadlist");
    QStringList entries;
    for (int row = 0; row < list->count(); ++row)
        entries.append(list->itemText(row));
    return entries;
}

bool runningAsRoot() {
    return geteuid() == 0;
}

// GoogleTest finds PrintTo() by argument-dependent lookup, so these overloads stay in the
// namespace of Qt's types, the global one. A line break comes out as an escape, which keeps a
// value on one line of the failure text.
void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"';
    for (char c : bytes) {
        if (c == '\r')
            *out << "\\r";
        else if (c == '\n')
            *out << "\\n";
        else
            *out << c;
    }
    *out << '"';
}

void PrintTo(const QString& text, std::ostream* out) {
    PrintTo(text.toUtf8(), out);
}

void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (const QString& text : texts) {
        PrintTo(text, out);
        *out << ' ';
    }
    *out << '}';
}
