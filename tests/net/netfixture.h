#pragma once
// Reading pages and sending requests through the program's engine, waited for in the
// test's event loop.

#include <QSignalSpy>
#include <QTest>

#include "net/cookiejar.h"
#include "net/httpclient.h"
#include "net/pagefetch.h"

constexpr int NetWaitMs = 15000;

// Everything a client reports, in order: "data", "finished", "failed: MESSAGE".
struct Recorder {
    explicit Recorder(HttpClient& client) {
        QObject::connect(&client, &HttpClient::dataReceived, [this](const QByteArray& piece) {
            body += piece;
            ++pieces;
            if (events.isEmpty() || events.last() != "data") events.append("data");
        });
        QObject::connect(&client, &HttpClient::finished, [this] { events.append("finished"); });
        QObject::connect(&client, &HttpClient::failed,
                         [this](const QString& message) { events.append("failed: " + message); });
    }

    bool waitForEnd(const HttpClient& client) {
        const bool ended = QTest::qWaitFor(
            [&] { return !client.isRunning() && events.contains("finished"); }, NetWaitMs);
        QTest::qWait(0); // a failure follows finished() at once
        return ended;
    }

    // The events joined by " | ", readable in a failure report.
    std::string log() const { return events.join(" | ").toStdString(); }

    QByteArray body;
    int pieces = 0;
    QStringList events;
};

struct FetchResult {
    bool fetched = false;
    QString failure;
    PageFetch::Page page;
};

// Reads `url` as Read Form does, with `jar`; every host name reaches 127.0.0.1:`localPort`
// when it is given.
inline FetchResult fetchPage(const QUrl& url, CookieJar& jar, int localPort = 0) {
    PageFetch fetch;
    fetch.client()->setLocalServerForTests(localPort);
    FetchResult result;
    QObject::connect(&fetch, &PageFetch::fetched, [&] { result.fetched = true; });
    QObject::connect(&fetch, &PageFetch::failed,
                     [&](const QString& message) { result.failure = message; });
    fetch.start(url, &jar);
    // A read that never ends shows as neither fetched nor failed.
    (void)QTest::qWaitFor([&] { return result.fetched || !result.failure.isEmpty(); },
                          NetWaitMs);
    result.page = fetch.page();
    return result;
}
