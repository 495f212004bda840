/*
 * Runs through a list of engines, fetches the add page each definition names and reports how the
 * two compare. A zero-interval timer drives readSome, which reads definitions in small portions
 * and queues their pages; beforeFetch reads a definition again when its request is due and keeps
 * it in inFlight_ until onRead or onFailed takes it out. Every engine must get exactly one row,
 * since the run ends when done_ reaches the number of names.
 */
#include "check/enginecheck.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include "engines/catalogue.h"
#include "net/pagefetch.h"

EngineCheck::EngineCheck(QObject* parent)
    : QObject(parent), fetch_(new PoliteFetch(this)), reader_(new QTimer(this)) {
    reader_->setInterval(0);
    connect(reader_, &QTimer::timeout, this, &EngineCheck::readSome);
    fetch_->beforeStart = [this](qsizetype index, QUrl& url) { return beforeFetch(index, url); };
    connect(fetch_, &PoliteFetch::read, this, &EngineCheck::onRead);
    connect(fetch_, &PoliteFetch::failed, this, &EngineCheck::onFailed);
}

EngineCheck::~EngineCheck() {
    cancel();
}

void EngineCheck::setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes) {
    fetch_->setLimitsForTests(idleTimeoutMs, maxReplyBytes);
}

std::optional<QString> EngineCheck::start(const QString& baseDir) {
    cancel();
    CatalogueRead catalogue = readCatalogue(baseDir);
    if (!catalogue.error.isEmpty()) return catalogue.error;
    start(baseDir, catalogue.entries);
    return std::nullopt;
}

// An empty list needs no special case: the timer fires once, readSome finds nothing to read and
// finishIfDone emits finished after start has returned.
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
    fetch_->cancel();
    inFlight_.clear();
}

void EngineCheck::readSome() {
    // running_ is part of the condition because readDefinition can emit checked, and a slot of
    // that signal may cancel the run in the middle of the loop.
    for (int i = 0; i < ReadsPerTurn && nextToRead_ < names_.size() &&
                    fetch_->waiting() < ReadAhead && running_;
         ++i) {
        const qsizetype index = nextToRead_++;
        // The first requests go out while the rest is read.
        if (std::optional<EngineDefinition> engine = readDefinition(names_[index]))
            fetch_->enqueue(index, addPageOf(*engine));
    }
    if (!running_) return;
    // A timer with interval 0 would keep firing for nothing once the list is read or the queue is
    // full; readOnWhenRoom starts it again when there is room.
    if (nextToRead_ >= names_.size() || fetch_->waiting() >= ReadAhead) reader_->stop();
    // The last engines may have failed before any request was made, and then no fetch result would
    // come to end the run.
    finishIfDone();
}

void EngineCheck::readOnWhenRoom() {
    if (running_ && nextToRead_ < names_.size() && fetch_->waiting() < ReadAhead &&
        !reader_->isActive())
        reader_->start();
}

// On failure this reports the row itself, so a caller that gets nothing back must not report the
// engine again, but has to see to finishIfDone.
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

bool EngineCheck::beforeFetch(qsizetype index, QUrl& url) {
    if (!running_) return false;
    // Reading goes on once engines have left the queue.
    readOnWhenRoom();
    // Read again: only the running few definitions are held in memory.
    std::optional<EngineDefinition> definition = readDefinition(names_[index]);
    if (!definition) {
        finishIfDone();
        return false;
    }
    // The file may have changed since the page was queued, so the address of the fresh definition
    // replaces the queued one.
    url = addPageOf(*definition);
    // Stored before started is emitted: if a slot of that signal cancels, the entry is cleared
    // with the others and false is returned.
    inFlight_.insert(index, std::move(*definition));
    emit started(names_[index]);
    return running_;
}

// Kept apart from report, so whatever path reports a row has to call this afterwards.
void EngineCheck::finishIfDone() {
    if (running_ && done_ == names_.size()) {
        running_ = false;
        emit finished();
    }
}

void EngineCheck::onRead(qsizetype index, const PoliteFetch::ReadPage& page) {
    // take also removes the entry, so the definition is released when this method ends.
    const EngineDefinition engine = inFlight_.take(index);
    const QByteArray& name = names_[index];
    if (!page.reading->refusal.isEmpty()) {
        report({name, CheckVerdict::Unreachable,
                QStringLiteral("The add page was not read: %1").arg(page.reading->refusal),
                page.ms});
    } else {
        const FormCheck check = compareWithPage(engine, *page.reading, page.address);
        report({name, check.verdict, check.details.join(QStringLiteral("; ")), page.ms});
    }
    readOnWhenRoom();
    finishIfDone();
}

void EngineCheck::onFailed(qsizetype index, const QString& message, qint64 ms) {
    inFlight_.remove(index);
    report({names_[index], CheckVerdict::Unreachable, message, ms});
    readOnWhenRoom();
    finishIfDone();
}

void EngineCheck::report(EngineCheckRow row) {
    if (!running_) return;
    // Counted before the signal, so a slot that asks done() sees this row included.
    ++done_;
    emit checked(row);
}
