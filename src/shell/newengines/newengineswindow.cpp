/*
 * Turns a typed or loaded list of page addresses into a table of engine definitions that can be
 * renamed, reviewed and saved. readPages() parses the box and starts bulk_, whose read signal
 * brings results to addRow(), while showProgress() sets the bar, the status line and the buttons
 * from the run's state. rows_ holds the definitions that get saved and the table shows them, so a
 * renamed cell counts only once nameEdited() has stored it; the ticks live in the table alone.
 * Handlers that can throw run inside guarded().
 */
#include "shell/newengines/newengineswindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "check/bulksave.h"
#include "engines/catalogue.h"
#include "files/cp1252.h"
#include "shell/guard.h"
#include "shell/messages.h"
#include "shell/readform/readformdialog.h"

namespace {

// Data role on the Save cell that holds the row's index in rows_; addRow() sets it and rowOf()
// reads it.
constexpr int RowRole = Qt::UserRole;

// One chooser shared by all windows of this class, which is why setFileChooser() can be static.
NewEnginesWindow::FileChooser& fileChooser() {
    static NewEnginesWindow::FileChooser chooser;
    return chooser;
}

QString chooseFile(QWidget* parent) {
    if (fileChooser()) return fileChooser()(parent);
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("Open Addresses"), QString(),
        QStringLiteral("Text or CSV files (*.txt *.csv);;All files (*)"));
}

// Leaves out ItemIsEditable, so the table's edit triggers have no effect on these cells. The tool
// tip gives the whole text where a narrow column cuts it off.
QTableWidgetItem* readOnlyItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setToolTip(text);
    return item;
}

} // namespace

void NewEnginesWindow::setFileChooser(FileChooser chooser) {
    fileChooser() = std::move(chooser);
}

// The widgets start without a parent; adding them to the layouts and the splitter makes them
// descendants of this window, which then deletes them. bulk_ is a child from the start.
NewEnginesWindow::NewEnginesWindow(QString baseDir, QWidget* parent)
    : QWidget(parent, Qt::Window), addresses(new QPlainTextEdit),
      openButton(new QPushButton("Open File...")), readButton(new QPushButton("Read Pages")),
      cancelButton(new QPushButton("Cancel")), progress(new QProgressBar), status(new QLabel),
      skipped(new QPlainTextEdit), table(new QTableWidget(0, 6)),
      reviewButton(new QPushButton("Review...")), saveButton(new QPushButton("Save Selected")),
      baseDir_(std::move(baseDir)), bulk_(new BulkRead(this)) {
    setObjectName("NewEnginesWindow");
    setWindowTitle("New Engines from Addresses");
    addresses->setObjectName("addresses");
    addresses->setAccessibleName("Addresses");
    addresses->setPlaceholderText("One add page's address a line, or a CSV file's rows");
    openButton->setObjectName("openaddresses");
    readButton->setObjectName("readpages");
    readButton->setAccessibleName("Read Pages");
    cancelButton->setObjectName("readcancel");
    progress->setObjectName("readprogress");
    status->setObjectName("readstatus");
    skipped->setObjectName("skipped");
    skipped->setAccessibleName("Skipped lines");
    skipped->setReadOnly(true);
    table->setObjectName("newengines");
    table->setAccessibleName("New engines");
    reviewButton->setObjectName("reviewrow");
    saveButton->setObjectName("saveselected");
    saveButton->setAccessibleName("Save Selected");

    // The order must match the Column enum, by which the cells are addressed, and the number of
    // titles the six columns the table is created with.
    table->setHorizontalHeaderLabels({"Save", "Name", "Address", "Verdict", "Fields", "Warnings"});
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // These triggers apply to the whole table, but only the Name cells carry the editable flag.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::SelectedClicked);
    table->setWordWrap(false);
    QHeaderView* header = table->horizontalHeader();
    header->resizeSection(
        SaveColumn, 50); // fitting it to its contents would measure every row each time one comes
    header->resizeSection(NameColumn, 170);
    header->resizeSection(AddressColumn, 220);
    header->setSectionResizeMode(WarningsColumn, QHeaderView::Stretch);
    cancelButton->setEnabled(false);
    reviewButton->setEnabled(false);

    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(openButton);
    listButtons->addWidget(readButton);
    listButtons->addWidget(cancelButton);
    listButtons->addStretch();
    auto* top = new QWidget;
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto* addressesLabel = new QLabel("&Addresses:");
    addressesLabel->setBuddy(addresses);
    topLayout->addWidget(addressesLabel);
    topLayout->addWidget(addresses, 1);
    topLayout->addLayout(listButtons);
    auto* skippedLabel = new QLabel("Skipped lines:");
    skippedLabel->setBuddy(skipped);
    topLayout->addWidget(skippedLabel);
    topLayout->addWidget(skipped);
    skipped->setMaximumHeight(70);

    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(progress);
    bottomLayout->addWidget(status);
    bottomLayout->addWidget(table, 1);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(reviewButton);
    rowButtons->addStretch();
    rowButtons->addWidget(saveButton);
    bottomLayout->addLayout(rowButtons);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    splitter->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    resize(900, 620);

    connect(bulk_, &BulkRead::read, this, &NewEnginesWindow::addRow);
    connect(bulk_, &BulkRead::finished, this, &NewEnginesWindow::showProgress);
    connect(openButton, &QPushButton::clicked, this, [this] {
        guarded(this, [this] {
            if (const QString path = chooseFile(this); !path.isEmpty()) openFile(path);
        });
    });
    connect(readButton, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { readPages(); }); });
    connect(cancelButton, &QPushButton::clicked, this, &NewEnginesWindow::cancel);
    connect(reviewButton, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { review(table->currentRow()); }); });
    connect(saveButton, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { saveSelected(); }); });
    // currentRow() is -1 when there is no current cell, so the range test must come before
    // rowOf(). Only a row that kept its page reading can be reviewed.
    connect(table, &QTableWidget::itemSelectionChanged, this, [this] {
        const int row = table->currentRow();
        reviewButton->setEnabled(row >= 0 && rows_[rowOf(row)].read.reading != nullptr);
    });
    // A double click on a name starts editing and one on the Save cell belongs to its tick box;
    // the other columns open the review.
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column != NameColumn && column != SaveColumn)
            guarded(this, [this, row] { review(row); });
    });
    // itemChanged also fires when the program fills or corrects a cell; filling_ tells those
    // changes from the user's own.
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == NameColumn)
            guarded(this, [this, item] { nameEdited(item); });
    });
    // Puts the buttons and the status line in their idle state before any run.
    showProgress();
}

NewEnginesWindow::~NewEnginesWindow() = default;

// Cancels the run before the window closes, so that it does not go on for a window no longer
// shown.
void NewEnginesWindow::closeEvent(QCloseEvent* event) {
    bulk_->cancel();
    QWidget::closeEvent(event);
}

void NewEnginesWindow::openFile(const QString& path) {
    const AddressFile file = readAddressFile(path);
    // Thrown before the box is touched, so a file that cannot be read leaves the addresses already
    // there.
    if (!file.error.isEmpty()) throw UserError(file.error);
    addresses->setPlainText(file.text);
}

void NewEnginesWindow::readPages() {
    const AddressList list = parseAddressList(addresses->toPlainText());
    QStringList lines;
    // The two-argument arg() fills both places in one pass, so a "%3" inside the reason or the
    // address text is not taken for a place marker.
    for (const SkippedLine& line : list.skipped)
        lines.append(QStringLiteral("Line %1: %2 (%3)").arg(line.line).arg(line.reason, line.text));
    skipped->setPlainText(lines.join(u'\n'));
    filling_ = true;
    // The table is emptied before rows_: removing rows can change the selection, and that handler
    // looks up rows_ through the cells still present.
    table->setRowCount(0);
    filling_ = false;
    rows_.clear();
    cancelled_ = false;
    // A value returned here is a failure message. The old rows are gone by then, so the buttons
    // and the status are refreshed before the error is thrown.
    if (std::optional<QString> failure = bulk_->start(baseDir_, list.addresses)) {
        showProgress();
        throw UserError(*failure);
    }
    showProgress();
}

void NewEnginesWindow::cancel() {
    bulk_->cancel();
    // Set before showProgress(), which otherwise would report the stopped run as done.
    cancelled_ = true;
    showProgress();
}

// Appends the result to rows_ and shows it in a new last table row. filling_ stays set throughout,
// because setItem() emits itemChanged and the new name would otherwise be handled as an edit by
// the user.
void NewEnginesWindow::addRow(const NewEngineRow& read) {
    const int index = int(rows_.size());
    rows_.append({read});
    filling_ = true;
    const int at = table->rowCount();
    table->insertRow(at);
    auto* save = new QTableWidgetItem;
    save->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    save->setCheckState(selectedByDefault(read) ? Qt::Checked : Qt::Unchecked);
    // Ties the table row to its entry in rows_; rowOf() depends on this cell being present in each
    // row.
    save->setData(RowRole, index);
    table->setItem(at, SaveColumn, save);
    auto* name = new QTableWidgetItem(fromCp1252(read.engine.name));
    name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    table->setItem(at, NameColumn, name);
    table->setItem(at, AddressColumn, readOnlyItem(read.address));
    table->setItem(at, VerdictColumn, readOnlyItem(newEngineVerdictText(read.verdict)));
    // An unreachable page gave nothing to count, so its cell stays empty instead of showing a
    // number of fields.
    table->setItem(at, FieldsColumn,
                   readOnlyItem(read.verdict == NewEngineVerdict::Unreachable
                                    ? QString()
                                    : fieldsFoundText(read.fieldsFound)));
    QStringList warnings = read.warnings;
    // The error goes in front of the warnings, so it is still visible when the column cuts the
    // text.
    if (!read.error.isEmpty()) warnings.prepend(read.error);
    table->setItem(at, WarningsColumn, readOnlyItem(warnings.join(u' ')));
    filling_ = false;
    showProgress();
}

// Maps a table row to its index in rows_. The row must exist and have its Save cell, since item()
// returns null otherwise; callers check for -1 first.
int NewEnginesWindow::rowOf(int tableRow) const {
    return table->item(tableRow, SaveColumn)->data(RowRole).toInt();
}

EngineDefinition NewEnginesWindow::definitionAt(int row) const {
    return rows_[rowOf(row)].read.engine;
}

// Reads the catalogue anew on each call, so engines saved a moment ago count too. Names are
// lower-cased here and by the caller, which makes "Foo" clash with "foo".
QSet<QByteArray> NewEnginesWindow::existingNames() const {
    QSet<QByteArray> names;
    for (const QByteArray& name : readCatalogue(baseDir_).entries)
        names.insert(name.toLower());
    return names;
}

// Checks a name typed into the table and stores it in the row, or puts the old one back. An
// invalid name throws after the cell is restored; a name already in use needs the user's consent,
// which is kept in replace for saving.
void NewEnginesWindow::nameEdited(QTableWidgetItem* item) {
    Row& row = rows_[rowOf(item->row())];
    const QString text = item->text().trimmed();
    const std::optional<QByteArray> name = toCp1252(text);
    // Writes the stored name into the cell. Without filling_, setText() would emit itemChanged and
    // bring control back into nameEdited().
    const auto restore = [&] {
        filling_ = true;
        item->setText(fromCp1252(row.read.engine.name));
        filling_ = false;
    };
    // The name is empty as an optional when the text has no CP1252 form, so that test must come
    // before the value is used.
    if (!name || !isValidEngineName(*name) || name->isEmpty()) {
        restore();
        throw UserError(name ? invalidEngineNameMessage(*name) : unencodableEngineNameMessage(text));
    }
    bool replace = false;
    // The second test catches a definition file that has no entry in the catalogue.
    if (existingNames().contains(name->toLower()) ||
        QFile::exists(definitionPath(baseDir_, *name))) {
        if (!Messages::ask(
                this,
                QStringLiteral("An engine named '%1' exists. Replace it when saving?").arg(text),
                QStringLiteral("New Engines from Addresses"))) {
            restore();
            return;
        }
        // Starts out false for each edit, so renaming to a free name withdraws a consent given
        // earlier.
        replace = true;
    }
    row.read.engine.name = *name;
    row.replace = replace;
    // The stored name is already the new one, so this shows it trimmed: " Foo " becomes "Foo".
    if (item->text() != text) restore();
}

void NewEnginesWindow::review(int tableRow) {
    // Also covers the -1 that the Review button passes when no row is current.
    if (tableRow < 0 || tableRow >= table->rowCount()) return;
    const int index = rowOf(tableRow);
    const NewEngineRow& read = rows_[index].read;
    if (!read.reading) return;
    // The definition as the row holds it: a second review starts from the first one's result.
    ReadFormDialog dialog(*read.reading, read.setsCookie, read.engine, this);
    dialog.setWindowTitle(QStringLiteral("Read Form: %1").arg(read.address));
    // A negative form means that none was chosen for the row; the dialog then opens on form 0.
    dialog.chooseForm(read.form >= 0 ? read.form : 0);
    // A run goes on meanwhile and adds rows: the row is found again by its index.
    if (dialog.exec() != QDialog::Accepted) return;
    rows_[index].read.engine = dialog.result();
    rows_[index].read.form = dialog.chosenForm();
    // The user chose what to take: the row is meant to be saved.
    table->item(tableRow, SaveColumn)->setCheckState(Qt::Checked);
}

// Collects the ticked rows, saves them in one call and marks those that succeeded. A row that was
// not saved keeps its tick, so the next Save Selected takes it again.
void NewEnginesWindow::saveSelected() {
    QList<NewEngine> engines;
    // Runs parallel to engines: tableRows[i] is the table row that engines[i] came from.
    QList<int> tableRows;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, SaveColumn)->checkState() == Qt::Checked) {
            const Row& row = rows_[rowOf(r)];
            engines.append({row.read.engine, row.replace});
            tableRows.append(r);
        }
    if (engines.isEmpty()) {
        Messages::show(this, QStringLiteral("No row is ticked to be saved."));
        return;
    }
    const BulkSave result = saveNewEngines(baseDir_, engines);
    // Of rows that share a name, only the first can have been saved.
    QSet<QByteArray> marked;
    // If rows 2 and 5 are both named "Foo" and "Foo" was saved, row 2 is unticked and shown as
    // Saved, while row 5 keeps its tick and its verdict.
    for (int i = 0; i < engines.size(); ++i)
        if (const QByteArray& name = engines[i].engine.name;
            result.saved.contains(name) && !marked.contains(name)) {
            marked.insert(name);
            rows_[rowOf(tableRows[i])].saved = true;
            filling_ = true;
            table->item(tableRows[i], SaveColumn)->setCheckState(Qt::Unchecked);
            table->item(tableRows[i], VerdictColumn)->setText(QStringLiteral("Saved"));
            filling_ = false;
        }
    Messages::show(this, bulkSaveReport(result));
}

// Derives the bar, the buttons and the status from the state of bulk_, so it must run after each
// change to the run, the table or cancelled_.
void NewEnginesWindow::showProgress() {
    const int total = bulk_->total();
    const int done = bulk_->done();
    // A range of 0 to 0 would turn the bar into a moving busy indicator; with no pages it is 0 to
    // 1 at value 0, an empty bar.
    progress->setRange(0, qMax(total, 1));
    progress->setValue(total ? done : 0);
    const bool running = bulk_->isRunning();
    cancelButton->setEnabled(running);
    // Saving waits until the run has ended, so rows are not added while the ticked ones are being
    // saved.
    saveButton->setEnabled(!running && table->rowCount() > 0);
    // Running is tested first and cancelled_ second, because a cancelled run also has a total and
    // would otherwise read as done.
    if (running)
        status->setText(QStringLiteral("Reading: %1 of %2 pages").arg(done).arg(total));
    else if (cancelled_)
        status->setText(QStringLiteral("Cancelled: %1 of %2 pages read").arg(done).arg(total));
    else if (total > 0)
        status->setText(QStringLiteral("Done: %1 pages read").arg(done));
    else
        status->setText(QString());
}
