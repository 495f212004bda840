#pragma once
// Test Engine's run for the command line: the steps the window's Test Engine takes (the plan,
// the add page opened first when the definition asks, the submission), with every request
// recorded, and no window. Its shape is the run's the window is to share: the command line
// moves to that shared run once it is in the library.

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

namespace Cli {

class EngineRun : public QObject {
    Q_OBJECT
  public:
    struct Setup {
        QString baseDir;
        const Tsiteload* sites; // the picked site's profile is loaded into `record`
        Tform1* record;
    };
    // The boxes of one test, as typed.
    struct Input {
        QString site;
        QString engineName;
        QString method;
        QString action;
    };

    explicit EngineRun(const Setup& setup, QObject* parent = nullptr);
    ~EngineRun() override;

    // Builds the submission of the saved engine and starts its request; the rest follows in
    // the signals. A stop when the test cannot go on.
    std::optional<TestStop> start(const Input& input);
    bool isRunning() const { return running_; }
    const TestHistory& history() const { return history_; }

  signals:
    // The submission's reply is whole, whatever its status.
    void replyReady(const QByteArray& body, const QByteArray& contentType, const QUrl& baseUrl);
    // The test's request is over, or a test that sends nothing has ended.
    void finished();
    // What went wrong, "CODE: TEXT" or a step's message; never for the silent redirects.
    void failed(const QString& message);

  private:
    void beginRequest(const QString& step, const QUrl& url, const QByteArray& formCharset = {});
    void endRequest(const HttpClient* client, const QByteArray& body);
    void openAddPage();
    void submitThroughAddPage();
    void send(const QList<QPair<QByteArray, QByteArray>>& headers = {});
    void replyComplete();
    void reportFailure(const QString& message);
    void endStep();

    Setup setup_;
    HttpClient* client_;
    PageFetch* addPage_;
    CookieJar jar_; // the cookies of this test, and of no other
    TestPlan plan_;
    QByteArray buffer_;
    bool running_ = false;
    TestHistory history_;
};

} // namespace Cli
