/*
 * Keeps a limited list of tests, oldest first, and moves older reply bodies from memory to files
 * as new tests begin.
 */
#include "testrun/testrecord.h"

#include <QStandardPaths>

#include "testrun/exchangetext.h"

TestHistory::TestHistory(int limit, QString bodyFolder)
    : limit_(limit),
      bodyFolder_(bodyFolder.isEmpty()
                      ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                      : std::move(bodyFolder)) {}

// If BodiesInMemory were 3, with five tests kept, older is 3 and the test at index 2 moves its
// bodies, leaving two plus the new one. Earlier tests had their turn in previous calls. The
// returned reference holds only until the list next changes.
TestRecord& TestHistory::begin(TestRecord record) {
    while (!tests_.isEmpty() && tests_.size() >= limit_)
        tests_.removeFirst();
    // The tests before are over: their bodies are whole and will not change.
    if (const qsizetype older = tests_.size() - (BodiesInMemory - 1); older > 0)
        for (RequestRecord& request : tests_[older - 1].requests)
            request.body.moveToFile(bodyFolder_);
    tests_.append(std::move(record));
    return tests_.last();
}

qint64 TestHistory::bodyBytesInMemory() const {
    qint64 bytes = 0;
    for (const TestRecord& test : tests_)
        for (const RequestRecord& request : test.requests)
            bytes += request.body.bytesInMemory();
    return bytes;
}

QString historyLine(const TestRecord& test) {
    const RequestRecord* request = test.lastRequest();
    QString status = QStringLiteral("not sent");
    if (request) {
        // A received status wins over a failure text, so a test answered with 404 shows "404", not
        // "failed".
        if (request->exchange.status > 0)
            status = QString::number(request->exchange.status);
        else if (!request->failure.isEmpty())
            status = QStringLiteral("failed ") + stageName(failedStage(request->exchange));
        else
            status = QStringLiteral("running");
    }
    return QStringLiteral("%1\n%2\n%3 \u00b7 %4")
        .arg(test.engine, test.site, status, test.started.toString(QStringLiteral("HH:mm:ss")));
}
