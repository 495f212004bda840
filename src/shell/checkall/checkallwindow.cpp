/*
 * Shows a check of the engines under a base directory as a table that fills while the check runs.
 * EngineCheck drives it through signals: started adds a waiting row, checked turns that row into a
 * verdict, and finished refreshes the progress line. Sorting can move rows at any moment, so a
 * waiting row is remembered in checking_ by a pointer to its first cell, until a verdict, a cancel
 * or a new start drops the entry. Every row is written by fillRow, and the actions on a row read
 * back the data stored in its cells instead of the shown text. Opening an engine and filling in a
 * new definition go through the callbacks in editor_.
 */
#include "shell/checkall/checkallwindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "engines/lengine.h"
#include "files/atomicwrite.h"
#include "files/cp1252.h"
#include "files/csvtext.h"
#include "shell/basepage.h"
#include "shell/guard.h"
#include "shell/messages.h"
#include "shell/readform/readform.h"

namespace {

// Where the window's size is kept from one run to the next.
QSettings settings() {
    // QSettings cannot be copied; returning the temporary directly works because C++17 builds it
    // in place. Each call makes a fresh object, which writes its pending changes when it is
    // destroyed.
    return QSettings(QSettings::UserScope, QStringLiteral("Tarnil"), QStringLiteral("engbldr"));
}
const QString GeometryKey = QStringLiteral("CheckAllEngines/geometry");

// SortRole holds the key that operator< compares. NameRole holds what the code reads back from a
// cell: the engine's undecoded name in the first column, the verdict's code in the verdict column.
constexpr int SortRole = Qt::UserRole;
constexpr int NameRole = Qt::UserRole + 1;

// Sorts by its sort key: times as numbers, verdicts in their order of urgency.
class SortedItem : public QTableWidgetItem {
  public:
    SortedItem(const QString& text, const QVariant& key) : QTableWidgetItem(text) {
        setData(SortRole, key);
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    bool operator<(const QTableWidgetItem& other) const override {
        const QVariant mine = data(SortRole);
        const QVariant theirs = other.data(SortRole);
        // The type of this item's own key picks the comparison, so all cells of a column need keys
        // of one type. Numeric keys put 90 before 1200, where their texts would sort the other way
        // round.
        if (mine.typeId() == QMetaType::QString)
            return mine.toString().localeAwareCompare(theirs.toString()) < 0;
        return mine.toLongLong() < theirs.toLongLong();
    }
};

// Changed first: it is what the user acts on.
int urgency(CheckVerdict verdict) {
    switch (verdict) {
    case CheckVerdict::Changed:
        return 0;
    case CheckVerdict::Unreachable:
        return 1;
    case CheckVerdict::Unreadable:
        return 2;
    case CheckVerdict::NoAddPage:
        return 3;
    case CheckVerdict::Ok:
        return 4;
    }
    // Covers a value that no case names. It sorts after Ok, level with the waiting rows, whose key
    // is urgency(Ok) + 1 = 5.
    return 5;
}

CheckAllWindow::FileChooser& fileChooser() {
    // One chooser serves all windows. Being a local static, it is built on first use, and it
    // starts empty, which chooseFile takes as the sign to open the file dialog.
    static CheckAllWindow::FileChooser chooser;
    return chooser;
}

QString chooseFile(QWidget* parent, const QString& suggested) {
    if (fileChooser()) return fileChooser()(parent, suggested);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Export to CSV"), suggested,
                                        QStringLiteral("CSV files (*.csv);;All files (*)"));
}

} // namespace

const QString CheckAllWindow::CheckingText = QStringLiteral("Checking\u2026");

void CheckAllWindow::setFileChooser(FileChooser chooser) {
    fileChooser() = std::move(chooser);
}

// The widgets made in the initialiser list have no parent yet; the window adopts them when its
// layout takes them in. check_ is a child from the start and is destroyed with the window.
CheckAllWindow::CheckAllWindow(QString baseDir, Editor editor, QWidget* parent)
    : QWidget(parent, Qt::Window), table(new QTableWidget(0, 4)), progress(new QProgressBar),
      status(new QLabel), cancelButton(new QPushButton("Cancel")),
      updateButton(new QPushButton("Update from page")),
      exportButton(new QPushButton("Export to CSV")), closeButton(new QPushButton("Close")),
      baseDir_(std::move(baseDir)),
      editor_(std::move(editor)), check_(new EngineCheck(this)) {
    setObjectName("CheckAllWindow");
    setWindowTitle("Check All Engines");
    table->setObjectName("checktable");
    progress->setObjectName("checkprogress");
    status->setObjectName("checkstatus");
    cancelButton->setObjectName("checkcancel");
    updateButton->setObjectName("checkupdate");
    exportButton->setObjectName("checkexport");
    closeButton->setObjectName("checkclose");
    PageParts::setHelpContext(this, HelpTopic::CheckAllEngines);

    table->setHorizontalHeaderLabels({"Engine", "Verdict", "Details", "Time (ms)"});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWordWrap(false);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(EngineColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(DetailsColumn, QHeaderView::Stretch);
    header->resizeSection(EngineColumn, 180);
    header->resizeSection(VerdictColumn, 100);
    // Rows stay in the order they came until the user sorts by a column.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the header's current section, so the indicator must
    // already be at -1 here.
    table->setSortingEnabled(true);
    updateButton->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancelButton);
    buttons->addWidget(updateButton);
    buttons->addStretch();
    buttons->addWidget(exportButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress);
    layout->addWidget(status);
    layout->addWidget(table);
    layout->addLayout(buttons);
    resize(820, 480);
    // On the first run there is no saved value: restoreGeometry then gets an empty array, changes
    // nothing, and the 820 by 480 size stays.
    restoreGeometry(settings().value(GeometryKey).toByteArray());

    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(check_, &EngineCheck::started, this, &CheckAllWindow::addCheckingRow);

    connect(check_, &EngineCheck::checked, this, &CheckAllWindow::addRow);
    connect(check_, &EngineCheck::finished, this, &CheckAllWindow::showProgress);
    // cancelled_ must be set before showProgress runs, because it decides between the "Cancelled"
    // and the "Done" text.
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        check_->cancel();
        cancelled_ = true;
        dropCheckingRows();
        showProgress();
    });
    // exportCsv and updateFromPage report failure by throwing UserError, and an exception must not
    // escape from a slot into Qt's event loop, so the calls go through guarded.
    connect(exportButton, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { exportCsv(); }); });
    connect(updateButton, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { updateFromPage(); }); });
    connect(table, &QTableWidget::itemSelectionChanged, this, &CheckAllWindow::selectionChanged);
    connect(table, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { guarded(this, [this, row] { editor_.open(engineAt(row)); }); });
}

CheckAllWindow::~CheckAllWindow() = default;

void CheckAllWindow::start() {
    table->setRowCount(0);
    // Emptying the table has just deleted the cells that checking_ points to, so the pointers must
    // go before a new row is looked up.
    checking_.clear();
    cancelled_ = false;
    // A returned text means the check did not start. It is shown both in the window and as a
    // message, and showProgress is skipped so that it does not overwrite the status line.
    if (std::optional<QString> failure = check_->start(baseDir_)) {
        status->setText(*failure);
        Messages::showError(this, *failure);
        cancelButton->setEnabled(false);
        return;
    }
    showProgress();
}

void CheckAllWindow::closeEvent(QCloseEvent* event) {
    check_->cancel();
    settings().setValue(GeometryKey, saveGeometry());
    QWidget::closeEvent(event);
}

void CheckAllWindow::addCheckingRow(const QByteArray& engine) {
    // Waiting rows sort after every verdict.
    QTableWidgetItem* first =
        fillRow(engine, CheckingText, urgency(CheckVerdict::Ok) + 1, -1, QString(), -1);
    // The cell is kept, not its row number: fillRow turns sorting back on before it returns, so
    // the row may already have moved, and later rows can move it again.
    checking_.insert(engine, first);
}

void CheckAllWindow::dropCheckingRows() {
    table->setSortingEnabled(false);
    // The row is asked for anew each time, because a removal shifts the rows below it: with
    // waiting rows 3 and 5, removing 3 leaves the other at 4. Each removal deletes the cell, so
    // checking_ is cleared right after the loop.
    for (QTableWidgetItem* item : std::as_const(checking_))
        table->removeRow(item->row());
    checking_.clear();
    table->setSortingEnabled(true);
}

void CheckAllWindow::addRow(const EngineCheckRow& row) {
    fillRow(row.engine, verdictText(row.verdict), urgency(row.verdict), int(row.verdict),
            row.details, row.ms);
    // The verdict may come to the row the user has selected while it was being checked:
    // replacing its cells tells the selection nothing.
    selectionChanged();
    showProgress();
}

QTableWidgetItem* CheckAllWindow::fillRow(const QByteArray& engineName, const QString& verdictShown,
                                          int verdictKey, int verdictCode, const QString& details,
                                          qint64 ms) {
    // Sorting moves a row as soon as its first cell is set: fill it whole, then sort.
    table->setSortingEnabled(false);
    // An engine being read has its row already: the verdict takes its place.
    int at = -1;
    // take also removes the entry. The setItem call below deletes the waiting cell, and a pointer
    // left in checking_ would dangle.
    if (QTableWidgetItem* waiting = checking_.take(engineName)) {
        at = waiting->row();
    } else {
        at = table->rowCount();
        table->insertRow(at);
    }
    const QString name = fromCp1252(engineName);
    // The lower-case key makes the order of names ignore case, while the cell shows the name as it
    // is.
    auto* engine = new SortedItem(name, name.toLower());
    engine->setData(NameRole, engineName);
    table->setItem(at, EngineColumn, engine);
    auto* verdict = new SortedItem(verdictShown, verdictKey);
    verdict->setData(NameRole, verdictCode);
    table->setItem(at, VerdictColumn, verdict);
    auto* detailsItem = new SortedItem(details, details);
    detailsItem->setToolTip(details);
    table->setItem(at, DetailsColumn, detailsItem);
    // A waiting row passes -1 for its time: the cell stays blank, and the key places it before
    // every measured time in ascending order.
    auto* time = new SortedItem(ms < 0 ? QString() : QString::number(ms), ms);
    time->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(at, TimeColumn, time);
    // This sorts at once if a column is chosen, so the row number in at is no longer reliable from
    // here on; callers get the cell instead.
    table->setSortingEnabled(true);
    return engine;
}

void CheckAllWindow::showProgress() {
    const int total = check_->total();
    const int done = check_->done();
    // A range of 0 to 0 would turn the bar into an endless busy indicator. With no engines the
    // range is 0 to 1 and the value 1, a full bar; with 10 of 40 done it stands at a quarter.
    progress->setRange(0, qMax(total, 1));
    progress->setValue(total ? done : 1);
    const bool running = check_->isRunning();
    cancelButton->setEnabled(running);
    if (running)
        status->setText(QStringLiteral("Checking: %1 of %2 engines").arg(done).arg(total));
    else if (cancelled_)
        status->setText(QStringLiteral("Cancelled: %1 of %2 engines checked").arg(done).arg(total));
    else
        status->setText(QStringLiteral("Done: %1 engines checked").arg(done));
}

QByteArray CheckAllWindow::engineAt(int row) const {
    const QTableWidgetItem* item = table->item(row, EngineColumn);
    return item ? item->data(NameRole).toByteArray() : QByteArray();
}

void CheckAllWindow::selectionChanged() {
    const int row = table->currentRow();
    const QTableWidgetItem* verdict = row >= 0 ? table->item(row, VerdictColumn) : nullptr;
    // A row can stay current after its selection is cleared, so the cell must also be selected.
    // Without a current row or a verdict cell the button is off.
    updateButton->setEnabled(verdict && verdict->isSelected() &&
                             verdict->data(NameRole).toInt() == int(CheckVerdict::Changed));
}

void CheckAllWindow::exportCsv() {
    const QString suggested = baseDir_ + QDir::separator() + QStringLiteral("engine-check.csv");
    const QString path = chooseFile(this, suggested);
    if (path.isEmpty()) return;
    QList<QStringList> rows{{"Engine", "Verdict", "Details", "Time (ms)"}};
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        // No cell is null here, since fillRow sets all four columns of each row it adds. Rows
        // still waiting are exported too, with their checking text and a blank time.
        for (int column = 0; column < table->columnCount(); ++column)
            cells.append(table->item(row, column)->text());
        rows.append(cells);
    }
    if (!writeWholeFile(path, csvText(rows)))
        throw UserError(QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path));
}

void CheckAllWindow::updateFromPage() {
    // A click during a running read is ignored; going on would delete that ReadForm in the middle
    // of its work.
    if (readForm_ && readForm_->isRunning()) return;
    const int row = table->currentRow();
    if (row < 0) return;
    const EngineLoad loaded = loadEngine(baseDir_, engineAt(row));
    if (!loaded.engine) throw UserError(loaded.error);
    delete readForm_;
    // The callbacks below outlive this call, so each one captures its own copy of the definition
    // and not a reference to loaded.
    const EngineDefinition engine = *loaded.engine;
    readForm_ = new ReadForm({this, [engine] { return fromCp1252(engine.addUrl); },
                              [engine] { return engine; }, editor_.fill});
    readForm_->readForm();
}
