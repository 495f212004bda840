#include "testserver.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

namespace {

const char* const CertificateFile = TEST_DATA_DIR "/localhost-cert.pem";
const char* const KeyFile = TEST_DATA_DIR "/localhost-key.pem";

// A client that hangs up must not end the test program through SIGPIPE.
void ignoreBrokenPipes() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// A handler never waits longer than this for the test, so a failed test cannot hang.
constexpr auto StepWaitLimit = std::chrono::seconds(30);

// A thread for each connection. cpp-httplib's own pool has about one thread a core, and a
// connection keeps its thread while it waits for a request, up to the keep-alive time (5 s).
// Chromium opens connections ahead of need to each new host and may never use them: enough
// of those held every thread, and the next real request waited behind them.
class ThreadPerConnection : public httplib::TaskQueue {
  public:
    void enqueue(std::function<void()> serve) override {
        std::lock_guard lock(mutex_);
        ++running_;
        std::thread([this, serve = std::move(serve)]() mutable {
            serve();
            serve = nullptr;
            std::lock_guard lock(mutex_);
            if (--running_ == 0) allDone_.notify_all();
        }).detach();
    }

    void shutdown() override {
        std::unique_lock lock(mutex_);
        allDone_.wait(lock, [this] { return running_ == 0; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable allDone_;
    int running_ = 0;
};

} // namespace

std::string RecordedRequest::header(const std::string& name) const {
    const auto found = headers.find(name);
    // A header that is missing and one that is empty both give an empty string.
    return found == headers.end() ? std::string() : found->second;
}

TestServer::TestServer(Scheme scheme) : scheme_(scheme) {
    ignoreBrokenPipes();
    if (scheme == Scheme::Https)
        server_ = std::make_unique<httplib::SSLServer>(CertificateFile, KeyFile);
    else
        server_ = std::make_unique<httplib::Server>();
    if (!server_->is_valid())
        throw std::runtime_error("test server could not be set up (certificate files?)");
    server_->new_task_queue = [] { return new ThreadPerConnection; };
    // One request per connection and short reads, so that shutting down never lingers.
    server_->set_keep_alive_max_count(1);
    server_->set_read_timeout(1, 0);
}

TestServer::~TestServer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so a handler that has just tested it and is about to sleep cannot
        // miss the wake-up.
        closing_ = true;
    }
    // Handlers held in waitForStep() are let go first; otherwise the join below could have to sit
    // out their time limit.
    stepChanged_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void TestServer::onGet(const std::string& pattern, Handler handler) {
    server_->Get(pattern, recording(std::move(handler)));
}

void TestServer::onPost(const std::string& pattern, Handler handler) {
    server_->Post(pattern, recording(std::move(handler)));
}

void TestServer::onPostInPieces(const std::string& pattern, std::vector<std::string> parts) {
    // `parts` is copied into both lambdas because the content provider runs after this handler has
    // returned.
    onPost(pattern, [this, parts](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/html",
                                              [this, parts](size_t, httplib::DataSink& sink) {
                                                  for (std::size_t i = 0; i < parts.size(); ++i) {
                                                      sink.write(parts[i].data(), parts[i].size());
                                                      // With three parts, the first goes out at once, the
                                                      // second after one advance() and the third after
                                                      // two. Steps count for the whole server and are
                                                      // never set back, so a second request does not wait
                                                      // for steps already passed. When a wait ends by the
                                                      // time limit or by closing, the remaining parts are
                                                      // still sent.
                                                      if (i + 1 < parts.size())
                                                          waitForStep(int(i) + 1);
                                                  }
                                                  sink.done();
                                                  return true;
                                              });
    });
}

void TestServer::start() {
    // httplib takes the first matching route in order of registration, so these catch-alls come
    // last, and a route added after start() for a method listed here would not be reached.
    // Requests that end here are recorded too, so a test can see what it did not expect.
    const Handler notFound = recording([](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<html><body>Not here</body></html>", "text/html");
    });
    server_->Get(".*", notFound);
    server_->Post(".*", notFound);
    server_->Put(".*", notFound);
    server_->Delete(".*", notFound);
    server_->Options(".*", notFound);
    server_->Patch(".*", notFound);

    // Binding here and not in the thread makes the port known to url() and lets a failure throw to
    // the caller.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test server could not bind to 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

QUrl TestServer::url(const QString& pathAndQuery) const {
    const QString scheme =
        scheme_ == Scheme::Https ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port_).arg(pathAndQuery));
}

std::vector<RecordedRequest> TestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t TestServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

// True once advance() has been called `step` times in all, at once if that is already so; false
// when the time limit passes or the server is closing. The second test of closing_ is needed
// because closing also ends the wait.
bool TestServer::waitForStep(int step) {
    std::unique_lock lock(mutex_);
    return stepChanged_.wait_for(lock, StepWaitLimit, [&] { return closing_ || steps_ >= step; }) &&
           !closing_;
}

void TestServer::advance() {
    {
        std::lock_guard lock(mutex_);
        // A count, unlike a bare signal, keeps an advance() that comes before the handler waits.
        ++steps_;
    }
    stepChanged_.notify_all();
}

// Wraps a handler so that the request is noted before it is answered: a test that has received the
// reply is sure to find the request in requests().
TestServer::Handler TestServer::recording(Handler handler) {
    return [this, handler = std::move(handler)](const httplib::Request& request,
                                                httplib::Response& response) {
        record(request);
        // The server would gzip text replies, holding back every piece until the end. The
        // request object is the server's own, so dropping the offer is safe here.
        const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
        handler(request, response);
    };
}

void TestServer::record(const httplib::Request& request) {
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.target = request.target;
    recorded.headers = request.headers;
    recorded.body = request.body;
    // The copy above is made without the lock; only the append needs it.
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(recorded));
}

RawReplyServer::RawReplyServer(QByteArray reply, Ending ending, int dripMs)
    : reply_(std::move(reply)), ending_(ending), dripMs_(dripMs), listener_(new QTcpServer(this)) {
    if (!listener_->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("raw test server could not listen on 127.0.0.1");
    connect(listener_, &QTcpServer::newConnection, this, &RawReplyServer::serve);
}

RawReplyServer::~RawReplyServer() = default;

QUrl RawReplyServer::url(const QString& pathAndQuery) const {
    return QUrl(
        QStringLiteral("http://127.0.0.1:%1%2").arg(listener_->serverPort()).arg(pathAndQuery));
}

void RawReplyServer::serve() {
    while (QTcpSocket* socket = listener_->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A request may arrive in several pieces, so what has come so far is kept in a property of
        // the socket and examined afresh each time.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Answer once the head and the announced body are in.
            QByteArray received = socket->property("received").toByteArray() + socket->readAll();
            socket->setProperty("received", received);
            const qsizetype headEnd = received.indexOf("\r\n\r\n");
            if (headEnd < 0) return;
            // Without a content-length line the body counts as empty. With the blank line found at
            // offset 100 and a length of 20, the request is whole at 100 + 4 + 20 = 124 bytes.
            qsizetype bodyLength = 0;
            for (const QByteArray& line : received.left(headEnd).split('\n')) {
                if (line.trimmed().toLower().startsWith("content-length:"))
                    bodyLength = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
            if (received.size() < headEnd + 4 + bodyLength || socket->property("answered").toBool())
                return;
            // Bytes that come in later must not start a second reply, so a connection is answered
            // once.
            socket->setProperty("answered", true);
            requestLines_.append(received.left(received.indexOf("\r\n")));
            requests_.append(received);
            answer(socket);
        });
    }
}

void RawReplyServer::answer(QTcpSocket* socket) {
    const auto end = [this, socket] {
        // disconnectFromHost() lets bytes still buffered go out before it closes. An ending that
        // is neither of these two leaves the connection open.
        if (ending_ == Ending::Close) socket->disconnectFromHost();
        if (ending_ == Ending::Reset) {
            // Closed without lingering: the peer gets a reset, as from a server that crashed.
            const linger noLinger{1, 0};
            // The option has to be set while the descriptor is still open, so before abort().
            setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger,
                       sizeof noLinger);
            socket->abort();
        }
    };
    if (dripMs_ <= 0) {
        socket->write(reply_);
        end();
        return;
    }
    // Owned by the socket, which deletes itself on disconnecting, so a client that hangs up midway
    // ends the drip as well.
    auto* drip = new QTimer(socket);
    connect(drip, &QTimer::timeout, socket, [this, socket, drip, end] {
        // An unset property reads as 0, so the first tick sends the first byte. A reply of 3 bytes
        // at 10 ms goes out at about 10, 20 and 30 ms, and the ending follows on the fourth tick.
        const qsizetype sent = socket->property("sent").toLongLong();
        if (sent >= reply_.size()) {
            drip->stop();
            end();
            return;
        }
        socket->write(reply_.mid(sent, 1));
        socket->setProperty("sent", sent + 1);
    });
    drip->start(dripMs_);
}

// Lets the system pick a free port and gives it up again, so a connection to it finds no listener.
// Nothing reserves the port afterwards, so it should be used soon.
int closedLocalPort() {
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("could not bind a port on 127.0.0.1");
    const int port = listener.serverPort();
    listener.close();
    return port;
}
