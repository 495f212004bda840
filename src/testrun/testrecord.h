#pragma once
// What a test sent and received, request by request, kept for the exchange inspector.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include "net/httpclient.h"

// One request of a test: the add page opened first, the submission, ...
struct RequestRecord {
    QString step; // what the request was for, as the user reads it: "Submission"
    QUrl url;
    QByteArray formCharset;        // the charset the form fields were encoded in
    HttpClient::Exchange exchange; // what went over the wire
    QByteArray body;               // the reply body, whole, as received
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

// The tests of a run, newest last, at most `limit` of them.
class TestHistory {
  public:
    static constexpr int DefaultLimit = 20;
    explicit TestHistory(int limit = DefaultLimit) : limit_(limit) {}

    // Starts a record; the oldest goes when the list is full.
    TestRecord& begin(TestRecord record);
    const QList<TestRecord>& tests() const { return tests_; }
    TestRecord* current() { return tests_.isEmpty() ? nullptr : &tests_.last(); }

  private:
    int limit_;
    QList<TestRecord> tests_;
};

// An entry of the history list: the engine, the site, and the status with the time, each on
// a line of its own.
QString historyLine(const TestRecord& test);
