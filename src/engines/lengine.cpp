#include "engines/lengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "engines/enginefile.h"
#include "shell/basepage.h"
#include "shell/cp1252.h"
#include "shell/guard.h"
#include "shell/listfile.h"
#include "shell/messages.h"
#include "shell/simplecombobox.h"
#include "shell/tmain.h"

namespace {

constexpr int HelpLoadEngine = 1027;

} // namespace

Tengineload::Tengineload(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      toloadlist(new SimpleComboBox), BitBtn1(new QPushButton("OK")),
      BitBtn2(new QPushButton("Cancel")) {
    setWindowTitle("Load Engine Data");
    toloadlist->setObjectName("toloadlist");
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2->setObjectName("BitBtn2");
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(toloadlist),
                            static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(BitBtn2)})
        PageParts::setHelpContext(widget, HelpLoadEngine);

    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtn1->setDefault(true);
    for (QPushButton* button : {BitBtn1, BitBtn2})
        button->setMinimumSize(75, 25);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(toloadlist, &SimpleComboBox::itemDoubleClicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 6);
    layout->setSpacing(4);
    layout->addWidget(PageParts::buddyLabel("Please select an engine to load:", toloadlist));
    toloadlist->setMinimumSize(305, 129);
    layout->addWidget(toloadlist, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    layout->addSpacing(3);
    layout->addLayout(buttons);

    setTabOrder(toloadlist, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    resize(minimumSizeHint().expandedTo(QSize(318, 191)));
}

QString Tengineload::chosenName() const {
    return toloadlist->currentText();
}

void Tengineload::setVisible(bool visible) {
    if (visible && !isVisible()) PageParts::centerOnScreen(this);
    QDialog::setVisible(visible);
}

void Tengineload::setEntries(const QList<QByteArray>& names) {
    const QString text = toloadlist->currentText();
    toloadlist->clear();
    for (const QByteArray& name : names)
        toloadlist->addItem(fromCp1252(name));
    toloadlist->setCurrentIndex(
        toloadlist->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    toloadlist->setEditText(text);
}

namespace {

const QString NoEngine = QStringLiteral("None Loaded");

// The name as the files spell it; refused when it would lead out of the data directory
// or holds a character that no file name of ours can hold.
QByteArray engineName(const QString& text) {
    const std::optional<QByteArray> bytes = toCp1252(text);
    if (!bytes) throw UserError(invalidEngineNameMessage(toCp1252Lossy(text)));
    if (!isValidEngineName(*bytes)) throw UserError(invalidEngineNameMessage(*bytes));
    return *bytes;
}

// The catalogue's entries, or none when there is no catalogue. A catalogue that is there
// but cannot be read is an error: writing on without it would lose every other name.
QList<QByteArray> readCatalogue(const QString& path) {
    if (!QFileInfo(path).isFile()) return {};
    std::optional<QList<QByteArray>> entries = readListFile(path);
    if (!entries)
        throw UserError(QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(path));
    return *entries;
}

void loadNamed(Tmain& window, const QString& text) {
    const QByteArray name = engineName(text);
    EngineDefinition engine;
    if (std::optional<QString> failure =
            readEngineDefinition(definitionPath(window.baseDir(), name), engine))
        throw UserError(*failure);
    window.fillEditor(engine);
    window.setEngineLabel(fromCp1252(engine.name));
}

} // namespace

void loadEngine(Tmain& window) {
    Tengineload& dialog = window.engineLoadDialog();
    const QString catalogue = cataloguePath(window.baseDir());
    // Without a catalogue the list keeps what it showed last time.
    if (QFileInfo(catalogue).isFile())
        if (std::optional<QList<QByteArray>> entries = readListFile(catalogue))
            dialog.setEntries(*entries);
    if (dialog.exec() == QDialog::Accepted) loadNamed(window, dialog.chosenName());
}

void deleteEngine(Tmain& window) {
    const QString label = window.engineLabel();
    const QByteArray name = engineName(label);
    if (!Messages::ask(&window, "Are you sure you wish to delete " + label + "?",
                       QStringLiteral("Information")))
        return;

    const QString catalogue = cataloguePath(window.baseDir());
    QList<QByteArray> entries = readCatalogue(catalogue);
    if (const qsizetype last = entries.lastIndexOf(name); last >= 0) entries.removeAt(last);
    if (std::optional<QString> failure = writeListFile(catalogue, entries))
        throw UserError(*failure);
    window.engineLoadDialog().setEntries(entries);

    const QString path = definitionPath(window.baseDir(), name);
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.remove())
            throw UserError(QStringLiteral("Cannot delete file %1: %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    Messages::show(&window, label + QStringLiteral(" Deleted."));
    window.setEngineLabel(NoEngine);
}
