#pragma once
// Real HTTP and HTTPS servers on 127.0.0.1 for tests: they answer as each test says and record
// every request that arrives.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <httplib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QTcpServer;
class QTcpSocket;

struct RecordedRequest {
    std::string method;
    std::string target; // path and query, as sent
    httplib::Headers headers;
    std::string body;

    bool hasHeader(const std::string& name) const { return headers.count(name) > 0; }
    std::string header(const std::string& name) const;
};

// cpp-httplib in a thread of its own, on a free port. Handlers are set before start(); a
// request that no handler takes is recorded and answered "404 Not Found".
class TestServer {
  public:
    enum class Scheme { Http, Https }; // Https uses the self-signed localhost certificate
    using Handler = httplib::Server::Handler;

    explicit TestServer(Scheme scheme = Scheme::Http);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    void onGet(const std::string& pattern, Handler handler);
    void onPost(const std::string& pattern, Handler handler);
    void start();

    int port() const { return port_; }
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;

    // For handlers that must wait for the test: blocks until the test has called advance()
    // `step` times in all, or the server is shutting down. False when it gave up waiting.
    bool waitForStep(int step);
    void advance();

    // Answers a POST with `parts` as separate chunks: each part after the first waits until
    // the test has called advance() once more, so the parts cannot arrive together.
    void onPostInPieces(const std::string& pattern, std::vector<std::string> parts);

  private:
    Handler recording(Handler handler);
    void record(const httplib::Request& request);

    Scheme scheme_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable stepChanged_;
    std::vector<RecordedRequest> requests_;
    int steps_ = 0;
    bool closing_ = false;
};

// For replies cpp-httplib cannot send, such as a status line with a reason of its own. Runs in
// the test's event loop: it answers while the test waits on a signal spy.
class RawReplyServer : public QObject {
    Q_OBJECT
  public:
    // What the server does once the reply is written.
    enum class Ending {
        Close,    // closes the connection
        KeepOpen, // sends nothing more and waits
        Reset,    // drops the connection at once (a reset, not an orderly close)
    };

    // Every request is answered with `reply`, byte for byte, and the connection closed. With
    // `dripMs`, the reply goes out one byte every `dripMs` milliseconds.
    explicit RawReplyServer(QByteArray reply, Ending ending = Ending::Close, int dripMs = 0);
    ~RawReplyServer() override;

    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;
    // The request lines ("POST /add HTTP/1.1") in the order they arrived.
    QList<QByteArray> requestLines() const { return requestLines_; }
    // Every request whole, byte for byte as it arrived: head and announced body.
    QList<QByteArray> requests() const { return requests_; }

  private:
    void serve();
    void answer(QTcpSocket* socket);

    QByteArray reply_;
    Ending ending_;
    int dripMs_;
    QTcpServer* listener_;
    QList<QByteArray> requestLines_;
    QList<QByteArray> requests_;
};

// A port on 127.0.0.1 that was bound a moment ago and is closed now: connecting is refused.
int closedLocalPort();
