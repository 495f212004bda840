#pragma once
// Add pages fetched several at once but politely, and read off the caller's thread: at most
// MaxRunning requests together and one per host, each page reported as it is read. Check All
// Engines and New Engines from Addresses both queue their pages here.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>

#include "forms/pagereader.h"
#include "net/cookiejar.h"
#include "net/pagefetch.h"

// The page's <title>, whitespace collapsed; empty when it has none.
QString pageTitle(const QByteArray& body, const QByteArray& contentType);

class PoliteFetch : public QObject {
    Q_OBJECT
  public:
    static constexpr int MaxRunning = 8; // requests at once
    // Pages fetched and being read on other threads, so that no page stalls the caller's
    // thread; no further page is fetched while this many are, so memory stays bounded.
    static constexpr int MaxReading = MaxRunning;

    // A page fetched and read; its body is gone.
    struct ReadPage {
        QUrl address; // where the last redirect led
        QByteArray contentType;
        bool setsCookie = false;
        qint64 ms = 0; // how long the fetch took, reading not counted
        std::shared_ptr<const PageReading> reading; // never null
        QString title; // only when asked for at enqueue()
    };

    explicit PoliteFetch(QObject* parent = nullptr);
    ~PoliteFetch() override;

    // Queues the page at `url` under the caller's `key`; it goes out once a slot is free, no
    // request to its host runs and fewer than MaxReading pages are being read. Each page
    // starts a session of its own. `withTitle`: the page's title is read with it.
    void enqueue(qsizetype key, const QUrl& url, bool withTitle = false);
    // Asked just before a queued page goes out, which may change its address; false drops
    // it (the caller has dealt with it). Unset, every page goes as queued.
    std::function<bool(qsizetype key, QUrl& url)> beforeStart;

    qsizetype waiting() const { return waiting_.size(); }
    int running() const;
    bool idle() const { return waiting_.isEmpty() && running() == 0 && reading_.isEmpty(); }
    // Drops the queue, ends every request and every reading; nothing more is reported.
    void cancel();

    // Tests shorten the time-out of every request; the program keeps the default.
    void setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes);

  signals:
    void read(qsizetype key, const PoliteFetch::ReadPage& page);
    void failed(qsizetype key, const QString& message, qint64 ms);

  private:
    struct Waiting {
        qsizetype key;
        QUrl url;
        QString host; // as queued: a changed address keeps its place by it
        bool withTitle;
    };
    struct Slot {
        PageFetch* fetch = nullptr;
        CookieJar jar;
        qsizetype key = -1;
        QString host;
        bool withTitle = false;
        QElapsedTimer clock;
        bool busy = false;
    };
    // A page being read: its watcher, and the reading itself, which a cancel stops before
    // it starts.
    struct Reading {
        QFutureWatcher<ReadPage>* watcher;
        QFuture<PageReading> source;
    };

    void dispatch();
    bool hostBusy(const QString& host) const;
    void onFetched(Slot& slot);
    void onFailed(Slot& slot, const QString& message);
    void onRead(QFutureWatcher<ReadPage>* watcher, qsizetype key);
    void dispatchRound();
    void release(Slot& slot);

    QList<Waiting> waiting_;
    std::array<Slot, MaxRunning> slots_;
    QList<Reading> reading_;
    int generation_ = 0;      // a cancelled run's queued dispatch does nothing
    bool dispatching_ = false; // a caller's answer that queues more waits for the round's end
    bool dispatchAgain_ = false;
};
