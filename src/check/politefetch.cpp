#include "check/politefetch.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

#include "forms/pagedecode.h"
#include "forms/pagereadtask.h"

namespace {

// The few entities a title holds, as text.
QString withEntitiesRead(QString text) {
    static const QRegularExpression entity(
        QStringLiteral("&(#x[0-9a-fA-F]+|#[0-9]+|amp|lt|gt|quot|apos|nbsp);"));
    QString out;
    qsizetype from = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        const QString name = match.captured(1);
        if (name.startsWith(u'#')) {
            const bool hex = name.size() > 1 && (name[1] == u'x');
            const uint code = name.mid(hex ? 2 : 1).toUInt(nullptr, hex ? 16 : 10);
            out += code > 0 && code < 0x110000
                       ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1)
                       : QString(QChar::ReplacementCharacter);
        } else {
            static const QHash<QString, QChar> named{{"amp", u'&'},   {"lt", u'<'},
                                                     {"gt", u'>'},    {"quot", u'"'},
                                                     {"apos", u'\''}, {"nbsp", u' '}};
            out += named.value(name);
        }
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace

QString pageTitle(const QByteArray& body, const QByteArray& contentType) {
    static const QRegularExpression title(QStringLiteral("<title[^>]*>(.*?)</title"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = title.match(decodePage(body, contentType).html);
    if (!match.hasMatch()) return {};
    return withEntitiesRead(match.captured(1)).simplified();
}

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

void PoliteFetch::enqueue(qsizetype key, const QUrl& url, bool withTitle) {
    waiting_.append({key, url, url.host().toLower(), withTitle});
    dispatch();
}

int PoliteFetch::running() const {
    return int(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.busy; }));
}

void PoliteFetch::cancel() {
    ++generation_;
    waiting_.clear();
    for (Reading& reading : reading_) {
        // A reading under way ends on its own thread; its result is dropped.
        reading.watcher->disconnect(this);
        reading.source.cancel();
        reading.watcher->deleteLater();
    }
    reading_.clear();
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
    // beforeStart may queue pages, or cancel and start anew: that waits for this round.
    if (dispatching_) {
        dispatchAgain_ = true;
        return;
    }
    dispatching_ = true;
    do {
        dispatchAgain_ = false;
        dispatchRound();
    } while (dispatchAgain_);
    dispatching_ = false;
}

void PoliteFetch::dispatchRound() {
    const int generation = generation_;
    for (Slot& slot : slots_) {
        while (!slot.busy) {
            if (reading_.size() >= MaxReading) return;
            // The first waiting page whose host has no request running.
            qsizetype next = 0;
            while (next < waiting_.size() && hostBusy(waiting_[next].host))
                ++next;
            if (next == waiting_.size()) return;
            Waiting page = waiting_.takeAt(next);
            const bool go = !beforeStart || beforeStart(page.key, page.url);
            if (generation != generation_) {
                // The caller cancelled meanwhile, and may have queued a new run.
                dispatchAgain_ = true;
                return;
            }
            if (!go) continue;
            slot.busy = true;
            slot.key = page.key;
            slot.host = page.host;
            slot.withTitle = page.withTitle;
            slot.jar = {};
            slot.clock.start();
            slot.fetch->start(page.url, &slot.jar);
        }
    }
}

void PoliteFetch::onFetched(Slot& slot) {
    // The slot serves the next page while this one is read. fetched() comes from the event
    // loop: the fetch can start anew at once.
    const PageFetch::Page& fetched = slot.fetch->page();
    ReadPage page{fetched.address, fetched.contentType, fetched.setsCookie, slot.clock.elapsed(),
                  {}, {}};
    const QByteArray titleFrom = slot.withTitle ? fetched.body : QByteArray();
    const qsizetype key = slot.key;
    QFuture<PageReading> source =
        readPageInBackground(fetched.body, fetched.contentType, fetched.address);
    release(slot);
    auto* watcher = new QFutureWatcher<ReadPage>(this);
    reading_.append({watcher, source});
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key] {
        onRead(watcher, key);
    });
    // The title is found on the reading's thread too.
    watcher->setFuture(source.then([page = std::move(page), titleFrom](PageReading reading) {
        ReadPage read = page;
        read.reading = std::make_shared<const PageReading>(std::move(reading));
        if (!titleFrom.isEmpty()) read.title = pageTitle(titleFrom, read.contentType);
        return read;
    }));
    dispatch();
}

void PoliteFetch::onRead(QFutureWatcher<ReadPage>* watcher, qsizetype key) {
    reading_.removeIf([watcher](const Reading& r) { return r.watcher == watcher; });
    watcher->deleteLater();
    QFuture<ReadPage> future = watcher->future();
    // Only a cancel, which disconnects first, leaves a reading without its result.
    if (future.resultCount() > 0) emit read(key, future.takeResult());
    dispatch();
}

void PoliteFetch::onFailed(Slot& slot, const QString& message) {
    const qint64 ms = slot.clock.elapsed();
    const qsizetype key = slot.key;
    // The client is still inside its own signal: the slot serves again from the event loop,
    // whatever the caller does on hearing of the failure. Its host is free at once.
    slot.key = -1;
    slot.host.clear();
    QMetaObject::invokeMethod(
        this,
        [this, &slot, generation = generation_] {
            if (generation != generation_) return; // cancel() released it
            release(slot);
            dispatch();
        },
        Qt::QueuedConnection);
    emit failed(key, message, ms);
}

void PoliteFetch::release(Slot& slot) {
    slot.busy = false;
    slot.key = -1;
    slot.host.clear();
    slot.withTitle = false;
    slot.jar = {};
}
