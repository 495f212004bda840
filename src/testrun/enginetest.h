#pragma once
// Test Engine's run without a window: the checks before a test, the add page opened first
// when the engine asks for it, the submission, and the records of every request. A window
// binds its light, its buttons, its reply page and its messages to the signals.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

#include "net/cookiejar.h"
#include "testrun/testrecord.h"
#include "testrun/testrequest.h"

class HttpClient;
class PageFetch;
class Tsiteload;
struct Tform1;

class EngineTest : public QObject {
    Q_OBJECT
  public:
    // What the run reads of the editor, besides what it is given per test.
    struct Setup {
        QString baseDir;
        const Tsiteload* sites; // the picked site's profile is loaded into `record`
        Tform1* record;
        QString replyFolder = {}; // where older reply bodies are kept; the user's cache folder
    };
    // The boxes of one test, as typed.
    struct Input {
        QString site; // empty when no site is picked
        QString engineName;
        QString method;
        QString action;
    };

    EngineTest(const Setup& setup, QObject* parent = nullptr);
    ~EngineTest() override;

    // What stops a test before the engine is saved: a site not picked, an engine name that
    // cannot be saved (an error) or one not saved yet.
    std::optional<TestStop> check(const Input& input) const;
    // Builds the submission of the saved engine and starts its request; the rest follows in
    // the signals. A stop when the test cannot go on (an error, or a plain message).
    std::optional<TestStop> start(const Input& input);
    // Ends a running request without a message. Harmless when none runs.
    void cancel();

    bool isRunning() const { return running_; }
    // The reply body of the latest test, the pieces joined as they arrived.
    const QByteArray& replyBuffer() const { return buffer_; }
    // The tests of this run with every request each sent, newest last.
    const TestHistory& history() const { return history_; }

    // Tests shorten the time-out and the reply size cap; the program keeps the defaults.
    void setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes);

  signals:
    // A request goes out: the add page, or the submission.
    void sending();
    // The submission's reply is whole: shown as a page, whatever its status.
    void replyReady(const QByteArray& body, const QByteArray& contentType, const QUrl& baseUrl);
    // Some more of the reply arrived: `receivedBytes` of it so far.
    void progress(qint64 receivedBytes);
    // The test's request is over, or a test that sends nothing has ended.
    void finished();
    // What went wrong, "CODE: TEXT" or a step's message; never for the silent redirects.
    void failed(const QString& message);
    // A request runs, or none does any more.
    void runningChanged(bool running);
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
    void send(const QList<QPair<QByteArray, QByteArray>>& headers = {});
    void appendReplyPiece(const QByteArray& piece);
    void keepReply();
    void replyComplete();
    void reportFailure(const QString& message);
    void endStep();
    void setRunning(bool running);

    Setup setup_;
    HttpClient* client_;
    PageFetch* addPage_;
    CookieJar jar_;       // the cookies of the running test, and of no other
    TestPlan plan_;       // the submission of the running test
    QString typedAction_; // the action box's text, sent as typed
    QByteArray buffer_;
    bool running_ = false;
    TestHistory history_;
};
