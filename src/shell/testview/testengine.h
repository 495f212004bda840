#pragma once
// The Test Engine command: saves the engine, submits the picked site to the engine's form
// action and shows the reply, without ever blocking the window.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "sites/lprofile.h"
#include "sites/testsite.h"
#include "net/cookiejar.h"
#include "testrun/testrequest.h"
#include "testrun/testrecord.h"

class HttpClient;
class PageFetch;
class QComboBox;
class QLineEdit;
class QToolButton;
class ReplyViewer;
class StatusLed;

class EngineTest : public QObject {
    Q_OBJECT
  public:
    // The window's controls that a test reads and drives.
    struct Controls {
        QComboBox* siteBox;                 // ComboBox1
        QLineEdit* engineName;              // aeenginename
        QLineEdit* action;                  // aeaction
        QComboBox* method;                  // aemethod
        QToolButton* testButton;            // btn1
        QToolButton* cancelButton;          // ExplorerButton1
        QList<QToolButton*> commandButtons; // Load, Save, Delete: idle while a request runs
        StatusLed* led;
        ReplyViewer* viewer;
    };
    // What a test needs of the editor besides its controls.
    struct Editor {
        QWidget* window; // owns the messages
        QString baseDir;
        // Saves the editor without a word; the message when the save failed.
        std::function<std::optional<QString>()> save;
        const Tsiteload* sites;
        Tform1* record;
    };

    EngineTest(const Editor& editor, const Controls& controls);
    ~EngineTest() override;

    // Runs the checks, the save and the build at once and starts the request; the rest
    // follows when the reply is complete. Throws UserError for a failed step.
    void testEngine();
    // Ends a running request without a message. Harmless when none runs.
    void cancelTest();

    bool isRunning() const { return running_; }
    // The reply body of the latest test, the pieces joined as they arrived.
    const QByteArray& replyBuffer() const { return buffer_; }

    // Tests shorten the time-out and the reply size cap; the program keeps the defaults.
    void setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes);

    // The reader of the add page, for a test that opens it first.
    PageFetch* addPageFetch() const { return addPage_; }

    // The tests of this run with every request each sent, newest last.
    const TestHistory& history() const { return history_; }

  signals:
    // A test was started, or one of its requests got its reply or its failure.
    void historyChanged();

  private:
    // A test's requests are recorded in the order they go out: each step that sends one
    // begins its record, and ends it with the client's exchange once the request is over.
    void beginRequest(const QString& step, const QUrl& url, const QByteArray& formCharset = {});
    void endRequest(const HttpClient* client, const QByteArray& body);
    void noteRequestFailure(const QString& message);

    void openAddPage();
    void submitThroughAddPage();
    void send(const TestPlan& plan, const QList<QPair<QByteArray, QByteArray>>& headers = {});
    void appendReplyPiece(const QByteArray& piece);
    void showReply();
    void reportFailure(const QString& message);
    void endStep();
    void setRunning(bool running);

    Editor editor_;
    Controls controls_;
    HttpClient* client_;
    PageFetch* addPage_;
    CookieJar jar_; // the cookies of the running test, and of no other
    TestPlan plan_; // the submission of the running test
    QByteArray buffer_;
    QUrl requestUrl_;
    bool running_ = false;
    TestHistory history_;
};
