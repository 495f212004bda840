#pragma once
// The "Exchange" tab of Create / Test: the tests of this run, and for the one picked, every
// request as sent and every reply as received, with Copy as curl, Open in Browser and Save
// Reply for its submission.

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TestHistory;
struct RequestRecord;
struct TestRecord;

class ExchangeView : public QWidget {
    Q_OBJECT
  public:
    // Asks where to save a reply; an empty path when the user cancelled.
    using SaveChooser = std::function<QString(QWidget* parent, const QString& suggestedPath)>;
    // Replaces the file dialog (tests answer here); nullptr restores it.
    static void setSaveChooser(SaveChooser chooser);

    explicit ExchangeView(QWidget* parent = nullptr);
    ~ExchangeView() override;

    // The history shown; it must outlive this view. Shows its newest test.
    void setHistory(const TestHistory* history);
    // The history has changed: the list is read again and its newest test shown.
    void refresh();

    QListWidget* const testList;
    QPlainTextEdit* const exchangeText;
    QPushButton* const copyCurlButton;
    QPushButton* const openInBrowserButton;
    QPushButton* const saveReplyButton;

  protected:
    void showEvent(QShowEvent* event) override;

  signals:
    // The user picked an earlier test: its reply is to be shown as a page.
    void pagePicked(const QByteArray& body, const QByteArray& contentType, const QUrl& baseUrl);

  private:
    const TestRecord* pickedTest() const;
    const RequestRecord* pickedSubmission() const;
    void showTest(int row, bool byUser);
    void updateButtons();
    void copyAsCurl();
    void openInBrowser();
    void saveReply();

    const TestHistory* history_ = nullptr;
    bool textStale_ = false;  // the text is made when the tab is in front, not for every test
    QStringList openedFiles_; // pages handed to the browser, removed when the program ends
};
