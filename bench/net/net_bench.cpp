// The program's HTTP engine against the curl command line for the same transfer: a 1 KB and
// a 16 MiB reply from a local server, ratio of medians (goal 1.3 at most), and the longest
// time the event loop did not run during the 16 MiB reply (goal 100 ms at most). The floor
// is curl's own transfer time (`-w %{time_total}`), without its process start.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "net/httpclient.h"

namespace {

struct Run {
    double ms = 0;
    qint64 longestStallMs = 0;
    qint64 bytes = 0;
};

// One request through the engine, the body kept as Test Engine keeps it, while a timer
// measures how long the event loop goes without a turn.
Run engineRun(const QUrl& url) {
    HttpClient client;
    QByteArray buffer;
    buffer.reserve(client.maxReplyBytes());
    QObject::connect(&client, &HttpClient::dataReceived,
                     [&](const QByteArray& piece) { buffer += piece; });
    bool ended = false;
    QObject::connect(&client, &HttpClient::finished, [&] { ended = true; });
    QObject::connect(&client, &HttpClient::failed, [](const QString& message) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(message));
    });

    Run run;
    QElapsedTimer sinceTurn;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestStallMs = std::max(run.longestStallMs, sinceTurn.restart());
    });
    QElapsedTimer clock;
    clock.start();
    sinceTurn.start();
    ticker.start();
    client.start(HttpClient::Method::Get, url);
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    run.longestStallMs = std::max(run.longestStallMs, sinceTurn.elapsed());
    run.bytes = buffer.size();
    return run;
}

// curl's own time for the same transfer, and the whole command's.
std::pair<double, double> curlRun(const QUrl& url) {
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start("curl", {"-s", "-o", "/dev/null", "-w", "%{time_total}", url.toString()});
    curl.waitForFinished(120000);
    const double wholeMs = double(clock.nsecsElapsed()) / 1e6;
    return {curl.readAllStandardOutput().toDouble() * 1000.0, wholeMs};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const std::string small(1024, 's');
    const std::string large(16 * 1024 * 1024, 'l');
    httplib::Server server;
    // Octet streams are never packed by the server, so both clients get the same bytes.
    server.Get("/1k", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(small, "application/octet-stream");
    });
    server.Get("/16m", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(large, "application/octet-stream");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    struct Case {
        const char* name;
        const char* path;
        int runs;
    };
    const Case cases[] = {{"1 KB", "/1k", 31}, {"16 MiB", "/16m", 11}};
    std::printf("%-8s %12s %12s %12s %7s %14s\n", "reply", "engine ms", "curl ms", "curl cmd ms",
                "ratio", "stall ms (max)");
    bool within = true;
    for (const Case& c : cases) {
        const QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(c.path));
        std::vector<double> engine, curl, curlWhole;
        qint64 stall = 0;
        engineRun(url); // warm-up: first use of the library
        for (int i = 0; i < c.runs; ++i) {
            // Interleaved, so that a busy moment of the machine falls on both. Each measured
            // transfer follows another on the same server: curl's follows the engine's, and
            // the engine's follows an unmeasured one of its own. Straight after waiting for
            // the curl process, the server's and the engine's threads would start cold, which
            // made the 1 KB transfer a quarter slower than in a run of engine transfers alone.
            engineRun(url);
            const Run run = engineRun(url);
            engine.push_back(run.ms);
            stall = std::max(stall, run.longestStallMs);
            const auto [curlMs, wholeMs] = curlRun(url);
            curl.push_back(curlMs);
            curlWhole.push_back(wholeMs);
        }
        const double ratio = median(engine) / median(curl);
        std::printf("%-8s %12.2f %12.2f %12.2f %7.2f %14lld\n", c.name, median(engine),
                    median(curl), median(curlWhole), ratio, stall);
        within = within && ratio <= 1.3 && stall <= 100;
    }
    server.stop();
    serving.join();
    std::printf(within ? "within the goals\n" : "OUTSIDE the goals\n");
    return within ? 0 : 1;
}
