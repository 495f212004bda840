#include "testrun/testrecord.h"

#include "testrun/exchangetext.h"

TestRecord& TestHistory::begin(TestRecord record) {
    while (!tests_.isEmpty() && tests_.size() >= limit_)
        tests_.removeFirst();
    tests_.append(std::move(record));
    return tests_.last();
}

QString historyLine(const TestRecord& test) {
    const RequestRecord* request = test.lastRequest();
    QString status = QStringLiteral("not sent");
    if (request) {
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
