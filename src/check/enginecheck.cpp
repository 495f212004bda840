#include "check/enginecheck.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <algorithm>

#include "engines/catalogue.h"
#include "net/pagefetch.h"
#include "forms/pagereadtask.h"

EngineCheck::EngineCheck(QObject* parent) : QObject(parent), reader_(new QTimer(this)) {
    reader_->setInterval(0);
    connect(reader_, &QTimer::timeout, this, &EngineCheck::readSome);
    for (Slot& slot : slots_) {
        slot.fetch = new PageFetch(this);
        connect(slot.fetch, &PageFetch::fetched, this, [this, &slot] { onFetched(slot); });
        connect(slot.fetch, &PageFetch::failed, this,
                [this, &slot](const QString& message) { onFailed(slot, message); });
    }
}

EngineCheck::~EngineCheck() {
    cancel();
}

void EngineCheck::setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes) {
    for (Slot& slot : slots_)
        slot.fetch->client()->setLimitsForTests(idleTimeoutMs, maxReplyBytes);
}

std::optional<QString> EngineCheck::start(const QString& baseDir) {
    cancel();
    CatalogueRead catalogue = readCatalogue(baseDir);
    if (!catalogue.error.isEmpty()) return catalogue.error;
    start(baseDir, catalogue.entries);
    return std::nullopt;
}

void EngineCheck::start(const QString& baseDir, const QList<QByteArray>& names) {
    cancel();
    baseDir_ = baseDir;
    // Save Engine enters a name once; a list edited by hand may hold one twice.
    names_.clear();
    QSet<QByteArray> seen;
    for (const QByteArray& name : names)
        if (!seen.contains(name)) {
            seen.insert(name);
            names_.append(name);
        }
    nextToRead_ = 0;
    done_ = 0;
    running_ = true;
    reader_->start();
}

void EngineCheck::cancel() {
    running_ = false;
    reader_->stop();
    waiting_.clear();
    for (QFutureWatcher<PageReading>* watcher : std::as_const(reading_)) {
        // Its thread ends on its own; the reading is dropped.
        watcher->disconnect(this);
        watcher->future().cancel();
        watcher->deleteLater();
    }
    reading_.clear();
    for (Slot& slot : slots_)
        if (slot.busy) {
            slot.fetch->cancel();
            release(slot);
        }
}

void EngineCheck::readSome() {
    for (int i = 0;
         i < ReadsPerTurn && nextToRead_ < names_.size() && waiting_.size() < ReadAhead && running_;
         ++i) {
        const QByteArray name = names_[nextToRead_++];
        if (std::optional<EngineDefinition> engine = readDefinition(name)) {
            waiting_.append({name, addPageOf(*engine).host().toLower()});
            dispatch(); // the first requests go out while the rest is read
        }
    }
    if (!running_) return;
    if (nextToRead_ >= names_.size() || waiting_.size() >= ReadAhead) reader_->stop();
    dispatch();
}

std::optional<EngineDefinition> EngineCheck::readDefinition(const QByteArray& name) {
    EngineCheckRow row{name, CheckVerdict::Unreadable, {}, -1};
    if (!isValidEngineName(name)) {
        row.details = invalidEngineNameMessage(name);
        report(std::move(row));
        return std::nullopt;
    }
    const QString path = definitionPath(baseDir_, name);
    if (const QFileInfo file(path); !file.isFile() || !file.isReadable()) {
        row.details = QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(path);
        report(std::move(row));
        return std::nullopt;
    }
    EngineDefinition engine;
    if (std::optional<QString> failure = readEngineDefinition(path, engine)) {
        row.details = *failure;
        report(std::move(row));
        return std::nullopt;
    }
    const QUrl addPage = addPageOf(engine);
    if (addPage.isEmpty()) {
        report({name, CheckVerdict::NoAddPage, QStringLiteral("The definition names no add page"),
                -1});
        return std::nullopt;
    }
    if (const QString problem = PageFetch::unusableAddress(addPage.toString());
        !problem.isEmpty()) {
        report({name, CheckVerdict::Unreachable, problem, -1});
        return std::nullopt;
    }
    return engine;
}

bool EngineCheck::hostBusy(const QString& host) const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [&](const Slot& slot) { return slot.busy && slot.host == host; });
}

void EngineCheck::dispatch() {
    for (Slot& slot : slots_) {
        if (!running_ || reading_.size() >= MaxReading) return;
        if (slot.busy) continue;
        // The first waiting engine whose host has no request running.
        qsizetype next = 0;
        while (next < waiting_.size() && hostBusy(waiting_[next].host))
            ++next;
        if (next == waiting_.size()) break;
        const Waiting engine = waiting_.takeAt(next);
        // Read again: only the running few definitions are held in memory.
        std::optional<EngineDefinition> definition = readDefinition(engine.name);
        if (!definition) continue;
        slot.busy = true;
        slot.name = engine.name;
        slot.host = engine.host;
        slot.engine = std::move(*definition);
        slot.jar = {};
        slot.clock.start();
        emit started(slot.name);
        slot.fetch->start(addPageOf(slot.engine), &slot.jar);
    }
    // Reading goes on once engines have left the queue.
    if (running_ && nextToRead_ < names_.size() && waiting_.size() < ReadAhead &&
        !reader_->isActive())
        reader_->start();
    finishIfDone();
}

void EngineCheck::finishIfDone() {
    if (running_ && done_ == names_.size()) {
        running_ = false;
        emit finished();
    }
}

void EngineCheck::onFetched(Slot& slot) {
    // The page is taken and the slot given to the next engine before the page is read, so
    // that reading it overlaps the next request's wait. fetched() comes from the event loop:
    // the fetch can start anew at once.
    const PageFetch::Page page = slot.fetch->page();
    const qint64 ms = slot.clock.elapsed();
    const QByteArray name = slot.name;
    const EngineDefinition engine = std::move(slot.engine);
    release(slot);
    auto* watcher = new QFutureWatcher<PageReading>(this);
    reading_.append(watcher);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [=, this] { onRead(watcher, name, engine, page.address, ms); });
    watcher->setFuture(readPageInBackground(page.body, page.contentType, page.address));
    dispatch();
}

void EngineCheck::onRead(QFutureWatcher<PageReading>* watcher, const QByteArray& name,
                         const EngineDefinition& engine, const QUrl& address, qint64 ms) {
    reading_.removeOne(watcher);
    watcher->deleteLater();
    const PageReading reading = watcher->future().result();
    if (!reading.refusal.isEmpty()) {
        report({name, CheckVerdict::Unreachable,
                QStringLiteral("The add page was not read: %1").arg(reading.refusal), ms});
    } else {
        const FormCheck check = compareWithPage(engine, reading, address);
        report({name, check.verdict, check.details.join(QStringLiteral("; ")), ms});
    }
    dispatch();
}

void EngineCheck::onFailed(Slot& slot, const QString& message) {
    EngineCheckRow row{slot.name, CheckVerdict::Unreachable, message, slot.clock.elapsed()};
    release(slot);
    report(std::move(row));
    // The client is still inside its own signal: the next request starts from the event loop.
    QMetaObject::invokeMethod(this, &EngineCheck::dispatch, Qt::QueuedConnection);
}

void EngineCheck::release(Slot& slot) {
    slot.busy = false;
    slot.host.clear();
    slot.engine = {};
    slot.jar = {};
}

void EngineCheck::report(EngineCheckRow row) {
    if (!running_) return;
    ++done_;
    emit checked(row);
}
