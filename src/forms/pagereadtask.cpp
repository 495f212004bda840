#include "forms/pagereadtask.h"

#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace {

// The parser frees its tree recursively: its threads get room to spare for the deepest
// tree the nesting guard lets through.
constexpr uint ReaderStackBytes = 64u * 1024 * 1024;

QThreadPool& readers() {
    static QThreadPool* pool = [] {
        // Never destroyed: a page still being read when the program ends is not waited for.
        auto* p = new QThreadPool;
        p->setStackSize(ReaderStackBytes);
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        p->setExpiryTimeout(10'000);
        return p;
    }();
    return *pool;
}

QFuture<PageReading> readInBackground(QByteArray body, QByteArray contentType, QUrl finalUrl,
                                      bool forReview) {
    auto promise = std::make_shared<QPromise<PageReading>>();
    QFuture<PageReading> future = promise->future();
    promise->start();
    readers().start([promise, body = std::move(body), contentType = std::move(contentType),
                     finalUrl = std::move(finalUrl), forReview] {
        // Nobody waits any more: the page is not read.
        if (!promise->isCanceled()) {
            PageReading reading = readPage(body, contentType, finalUrl);
            if (const int first = firstFormShown(reading); first >= 0) {
                reading.firstProposal = proposeDefinition(reading.forms[first]);
                if (forReview)
                    reading.firstLists = reviewLists(reading.forms[first], *reading.firstProposal);
            }
            promise->addResult(std::move(reading));
        }
        promise->finish();
    });
    return future;
}

} // namespace

QFuture<PageReading> readPageInBackground(QByteArray body, QByteArray contentType,
                                          QUrl finalUrl) {
    return readInBackground(std::move(body), std::move(contentType), std::move(finalUrl), false);
}

QFuture<PageReading> readPageForReview(QByteArray body, QByteArray contentType, QUrl finalUrl) {
    return readInBackground(std::move(body), std::move(contentType), std::move(finalUrl), true);
}

void releaseInBackground(PageReading reading) {
    readers().start([reading = std::move(reading)]() mutable { reading = {}; });
}
