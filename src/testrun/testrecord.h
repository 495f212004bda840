#pragma once
// What a test sent and received, request by request, kept for the exchange inspector.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include "net/httpclient.h"
#include "testrun/replybody.h"

// One request of a test: the add page opened first, the submission, ...
struct RequestRecord {
    QString step; // what the request was for, as the user reads it: "Submission"
    QUrl url;
    QByteArray formCharset;        // the charset the form fields were encoded in
    HttpClient::Exchange exchange; // what went over the wire
    ReplyBody body;                // the reply body, whole, as received
    QString failure;               // "CODE: TEXT" when the request failed; else empty
};

// One press of Test Engine.
struct TestRecord {
    QString engine;
    QString site;
    QDateTime started;
    QUrl formAction;               // the address the reply's relative links resolve against
    QList<RequestRecord> requests; // in the order they were sent; the submission is last

    // The request whose reply the page shows: the last one.
    const RequestRecord* lastRequest() const {
        return requests.isEmpty() ? nullptr : &requests.last();
    }
};

// The tests of a run, newest last, at most `limit` of them. The reply bodies of the newest
// few stay in memory; older ones are kept in files of `bodyFolder`, each removed when its
// test leaves the history or the history ends: 20 replies of the 16 MiB a reply may have
// would otherwise hold 320 MiB.
class TestHistory {
  public:
    static constexpr int DefaultLimit = 20;
    static constexpr int BodiesInMemory = 3;
    // The user's cache folder unless told otherwise.
    explicit TestHistory(int limit = DefaultLimit, QString bodyFolder = {});

    // Starts a record; the oldest goes when the list is full.
    TestRecord& begin(TestRecord record);
    const QList<TestRecord>& tests() const { return tests_; }
    TestRecord* current() { return tests_.isEmpty() ? nullptr : &tests_.last(); }

    // The reply bytes the history holds in memory.
    qint64 bodyBytesInMemory() const;

  private:
    int limit_;
    QString bodyFolder_;
    QList<TestRecord> tests_;
};

// An entry of the history list: the engine, the site, and the status with the time, each on
// a line of its own.
QString historyLine(const TestRecord& test);
