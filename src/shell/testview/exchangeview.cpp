/*
 * Lists the tests of a TestHistory, newest first, and shows the picked one as text. No pointer to
 * a test is kept: the list's current row is turned into a place in the history at each use, so
 * refresh() must follow every change of the history. User picks and refreshes both end in
 * showTest, which updates the buttons, puts the text off while the view is hidden, and emits
 * pagePicked for a user's pick only. The buttons work on the picked test's last request.
 */
#include "shell/testview/exchangeview.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include "files/atomicwrite.h"
#include "shell/browser.h"
#include "shell/guard.h"
#include "shell/help/help.h"
#include "shell/help/helptopics.h"
#include "shell/messages.h"
#include "testrun/basehref.h"
#include "testrun/curlcommand.h"
#include "testrun/exchangetext.h"
#include "testrun/replyfiles.h"
#include "testrun/testrecord.h"

namespace {

// One chooser serves all views. Living inside a function, it exists whenever setSaveChooser is
// first called; an empty one means the file dialog.
ExchangeView::SaveChooser& customChooser() {
    static ExchangeView::SaveChooser instance;
    return instance;
}

QString chooseSavePath(QWidget* parent, const QString& suggestedPath) {
    if (customChooser()) return customChooser()(parent, suggestedPath);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Reply"), suggestedPath,
                                        QStringLiteral("Web pages (*.html *.htm);;All files (*)"));
}

// Names match in any letter case, and the first match wins when a header is repeated. A missing
// header gives an empty value, the same as one sent empty.
QByteArray headerValue(const RequestRecord& request, QByteArrayView name) {
    for (const HttpClient::Header& header : request.exchange.replyHeaders)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return header.second;
    return {};
}

QPushButton* button(const char* name, const QString& text) {
    auto* made = new QPushButton(text);
    made->setObjectName(name);
    made->setAccessibleName(QString(text).remove(u'&'));
    return made;
}

} // namespace

void ExchangeView::setSaveChooser(SaveChooser chooser) {
    customChooser() = std::move(chooser);
}

ExchangeView::ExchangeView(QWidget* parent)
    : QWidget(parent), testList(new QListWidget), exchangeText(new QPlainTextEdit),
      copyCurlButton(button("copyCurlButton", QStringLiteral("Copy as curl"))),
      openInBrowserButton(button("openInBrowserButton", QStringLiteral("Open in Browser"))),
      saveReplyButton(button("saveReplyButton", QStringLiteral("Save Reply..."))) {
    setProperty(HelpContextProperty, contextNumber(HelpTopic::Exchange));
    copyCurlButton->setProperty(HelpContextProperty, contextNumber(HelpTopic::CopyAsCurl));
    testList->setObjectName("testList");
    testList->setAccessibleName(QStringLiteral("Tests of this run"));
    testList->setToolTip(QStringLiteral("The last tests of this run: engine, site, status and "
                                        "time. Pick one to see its exchange and its page."));
    testList->setMinimumWidth(100);
    testList->setWordWrap(true);
    testList->setTextElideMode(Qt::ElideRight);
    testList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    exchangeText->setObjectName("exchangeText");
    exchangeText->setAccessibleName(QStringLiteral("Exchange"));
    exchangeText->setReadOnly(true);
    // Raw bytes read best in columns, and a line of the request is never broken up.
    exchangeText->setLineWrapMode(QPlainTextEdit::NoWrap);
    exchangeText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    exchangeText->setPlaceholderText(
        QStringLiteral("What a test sends and receives appears here."));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(copyCurlButton);
    buttons->addWidget(openInBrowserButton);
    buttons->addWidget(saveReplyButton);
    buttons->addStretch(1);
    auto* details = new QWidget;
    auto* right = new QVBoxLayout(details);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(2);
    right->addWidget(exchangeText, 1);
    right->addLayout(buttons);
    // The user decides how much room the history takes; the details get what grows.
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName("exchangeSplitter");
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(testList);
    splitter->addWidget(details);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({190, 400});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter);

    // Any change of row that arrives here counts as the user's pick, so code that moves the row
    // itself must block the list's signals, as refresh() does.
    connect(testList, &QListWidget::currentRowChanged, this,
            [this](int row) { showTest(row, true); });
    // The actions run inside guarded because some of them throw UserError, and Qt does not support
    // an exception leaving a slot.
    connect(copyCurlButton, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { copyAsCurl(); }); });
    connect(openInBrowserButton, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { openInBrowser(); }); });
    connect(saveReplyButton, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { saveReply(); }); });
    updateButtons();
}

// The files were made with auto-removal off, so they stay until this deletes them. A path already
// gone only makes remove() return false.
ExchangeView::~ExchangeView() {
    for (const QString& path : openedFiles_)
        QFile::remove(path);
}

void ExchangeView::setHistory(const TestHistory* history) {
    history_ = history;
    refresh();
}

void ExchangeView::refresh() {
    // clear() and setCurrentRow() would otherwise emit currentRowChanged, showTest would take that
    // for a user's pick, and pagePicked would go out. With the signals blocked, showTest has to be
    // called by hand below.
    const QSignalBlocker blocker(testList);
    testList->clear();
    if (history_) {
        // Newest first, as the user looks for the test just run.
        const QList<TestRecord>& tests = history_->tests();
        for (qsizetype i = tests.size() - 1; i >= 0; --i) {
            auto* item = new QListWidgetItem(historyLine(tests[i]), testList);
            item->setToolTip(item->text());
        }
    }
    testList->setCurrentRow(testList->count() > 0 ? 0 : -1);
    showTest(testList->currentRow(), false);
}

// Rows run against the history's order: with 3 tests, row 0 is index 3 - 1 - 0 = 2, the newest,
// and row 2 is index 0. No history, no pick or a row out of range gives null. The pointer leads
// into the history, so use it at once and do not store it.
const TestRecord* ExchangeView::pickedTest() const {
    const int row = testList->currentRow();
    if (!history_ || row < 0 || row >= history_->tests().size()) return nullptr;
    return &history_->tests()[history_->tests().size() - 1 - row];
}

const RequestRecord* ExchangeView::pickedSubmission() const {
    const TestRecord* test = pickedTest();
    return test ? test->lastRequest() : nullptr;
}

// Makes the text that showTest put off while the view was hidden. The widget already counts as
// visible here, so the text is built and the flag cleared; false keeps this from passing for a
// user's pick.
void ExchangeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (textStale_) showTest(testList->currentRow(), false);
}

// The row goes unused because pickedTest asks the list itself. The buttons are set before the
// early return, so they are right even while the view is hidden.
void ExchangeView::showTest(int row, bool byUser) {
    Q_UNUSED(row);
    updateButtons();
    // Laying out a long reply takes time the window needs while a test shows its page.
    textStale_ = !isVisible();
    if (textStale_) return;
    const TestRecord* test = pickedTest();
    QString text;
    if (test) {
        for (const RequestRecord& request : test->requests) {
            // A request has its reply or its failure once it ends.
            const bool underWay = request.failure.isEmpty() && request.exchange.replyHead.isEmpty();
            // Both values go into one arg() call, so a percent sign in the step is not taken for a
            // place marker. Any user name and password in the address are left out of the text.
            if (underWay)
                text += QStringLiteral("\u2500\u2500 %1: %2\n\nThe request is under way: what it "
                                       "sends and receives shows here once it ends.\n\n")
                            .arg(request.step,
                                 QString::fromLatin1(request.url.toEncoded(QUrl::RemoveUserInfo)));
            else
                text += ::exchangeText(request) + u'\n';
        }
    }
    exchangeText->setPlainText(text);
    // refresh() and showEvent pass false, so only a pick in the list sends a page out. Its base is
    // the test's formAction, not the address of the request.
    if (byUser && test && test->lastRequest()) {
        const RequestRecord& request = *test->lastRequest();
        emit pagePicked(request.body.bytes(), headerValue(request, "Content-Type"),
                        test->formAction);
    }
}

// Copying needs only the bytes sent; the other two need a reply head. A submission that was sent
// but failed before any reply thus leaves only Copy as curl enabled.
void ExchangeView::updateButtons() {
    const RequestRecord* request = pickedSubmission();
    copyCurlButton->setEnabled(request && !request->exchange.request.isEmpty());
    const bool replied = request && !request->exchange.replyHead.isEmpty();
    openInBrowserButton->setEnabled(replied);
    saveReplyButton->setEnabled(replied);
}

void ExchangeView::copyAsCurl() {
    const RequestRecord* request = pickedSubmission();
    if (!request || request->exchange.request.isEmpty()) return;
    QApplication::clipboard()->setText(
        QString::fromUtf8(curlCommand(request->url, request->exchange.request)));
}

void ExchangeView::openInBrowser() {
    const TestRecord* test = pickedTest();
    const RequestRecord* request = pickedSubmission();
    if (!test || !request) return;
    QTemporaryFile file(replyFileTemplate(QDir::tempPath()));
    // The browser may read the file after this function has returned, when the QTemporaryFile is
    // gone.
    file.setAutoRemove(false);
    if (!file.open())
        throw UserError(QStringLiteral("Could not make a file for the browser in %1: %2")
                            .arg(QDir::toNativeSeparators(QDir::tempPath()), file.errorString()));
    const QString path = file.fileName();
    file.close();
    // Noted before the write, so that the file is deleted with the view even if a step below
    // throws.
    openedFiles_.append(path);
    const QByteArray charset =
        replyBodyText(request->body.left(1024), headerValue(*request, "Content-Type"))
            .charset.toLatin1();
    // In a page opened from a local file, relative links would point into the temporary folder;
    // the base address makes them lead to the site.
    if (!writeWholeFile(path, withBaseHref(request->body.bytes(), test->formAction, charset)))
        throw UserError(QStringLiteral("Could not write the reply to %1 for the browser")
                            .arg(QDir::toNativeSeparators(path)));
    if (!Browser::open(QUrl::fromLocalFile(path)))
        throw UserError(QStringLiteral("Could not start the web browser to open %1")
                            .arg(QDir::toNativeSeparators(path)));
}

// Writes the body's bytes as they are, without the base address that openInBrowser adds.
void ExchangeView::saveReply() {
    const RequestRecord* request = pickedSubmission();
    if (!request) return;
    const QString path =
        chooseSavePath(window(), QDir::current().filePath(QStringLiteral("reply.html")));
    if (path.isEmpty()) return;
    if (!writeWholeFile(path, request->body.bytes()))
        throw UserError(QStringLiteral("Could not save the reply to %1; the file was left as it "
                                       "was")
                            .arg(QDir::toNativeSeparators(path)));
}
