#include "check/politefetch.h"

#include <algorithm>

PoliteFetch::PoliteFetch(QObject* parent) : QObject(parent) {
    for (Slot& slot : slots_) {
        slot.fetch = new PageFetch(this);
        connect(slot.fetch, &PageFetch::fetched, this, [this, &slot] { onFetched(slot); });
        connect(slot.fetch, &PageFetch::failed, this,
                [this, &slot](const QString& message) { onFailed(slot, message); });
    }
}

PoliteFetch::~PoliteFetch() {
    cancel();
}

void PoliteFetch::setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes) {
    for (Slot& slot : slots_)
        slot.fetch->client()->setLimitsForTests(idleTimeoutMs, maxReplyBytes);
}

void PoliteFetch::enqueue(qsizetype key, const QUrl& url) {
    waiting_.append({key, url, url.host().toLower()});
    dispatch();
}

int PoliteFetch::running() const {
    return int(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.busy; }));
}

void PoliteFetch::cancel() {
    ++generation_;
    waiting_.clear();
    for (Slot& slot : slots_)
        if (slot.busy) {
            slot.fetch->cancel();
            release(slot);
        }
}

bool PoliteFetch::hostBusy(const QString& host) const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [&](const Slot& slot) { return slot.busy && slot.host == host; });
}

void PoliteFetch::dispatch() {
    const int generation = generation_;
    for (Slot& slot : slots_) {
        if (slot.busy) continue;
        // The first waiting page whose host has no request running.
        qsizetype next = 0;
        while (next < waiting_.size() && hostBusy(waiting_[next].host))
            ++next;
        if (next == waiting_.size()) break;
        const Waiting page = waiting_.takeAt(next);
        if (beforeStart && !beforeStart(page.key)) {
            if (generation != generation_) return; // the caller cancelled meanwhile
            continue;
        }
        slot.busy = true;
        slot.key = page.key;
        slot.host = page.host;
        slot.jar = {};
        slot.clock.start();
        slot.fetch->start(page.url, &slot.jar);
    }
}

void PoliteFetch::onFetched(Slot& slot) {
    // fetched() comes from the event loop: the fetch can start anew at once.
    const PageFetch::Page page = slot.fetch->page();
    const qint64 ms = slot.clock.elapsed();
    const qsizetype key = slot.key;
    release(slot);
    dispatch();
    emit fetched(key, page, ms);
}

void PoliteFetch::onFailed(Slot& slot, const QString& message) {
    const qint64 ms = slot.clock.elapsed();
    const qsizetype key = slot.key;
    release(slot);
    // The client is still inside its own signal: the next request starts from the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, generation = generation_] {
            if (generation == generation_) dispatch();
        },
        Qt::QueuedConnection);
    emit failed(key, message, ms);
}

void PoliteFetch::release(Slot& slot) {
    slot.busy = false;
    slot.key = -1;
    slot.host.clear();
    slot.jar = {};
}
