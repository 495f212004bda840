#pragma once
// Add pages read several at once but politely: at most MaxRunning requests together and one
// per host, each page reported as it comes. New Engines from Addresses queues its pages here.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <array>
#include <functional>

#include "net/cookiejar.h"
#include "net/pagefetch.h"

class PoliteFetch : public QObject {
    Q_OBJECT
  public:
    static constexpr int MaxRunning = 8; // requests at once

    explicit PoliteFetch(QObject* parent = nullptr);
    ~PoliteFetch() override;

    // Queues the page at `url` under the caller's `key`; it goes out once a slot is free and no
    // request to its host runs. Each page starts a session of its own.
    void enqueue(qsizetype key, const QUrl& url);
    // Asked just before a queued page goes out; false drops it (the caller has dealt with it).
    // Unset, every page goes.
    std::function<bool(qsizetype key)> beforeStart;

    qsizetype waiting() const { return waiting_.size(); }
    int running() const;
    bool idle() const { return waiting_.isEmpty() && running() == 0; }
    // Drops the queue and ends every request; nothing more is reported.
    void cancel();

    // Tests shorten the time-out of every request; the program keeps the default.
    void setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes);

  signals:
    // The slot already serves the next page, so that reading this one overlaps its wait.
    void fetched(qsizetype key, const PageFetch::Page& page, qint64 ms);
    void failed(qsizetype key, const QString& message, qint64 ms);

  private:
    struct Waiting {
        qsizetype key;
        QUrl url;
        QString host;
    };
    struct Slot {
        PageFetch* fetch = nullptr;
        CookieJar jar;
        qsizetype key = -1;
        QString host;
        QElapsedTimer clock;
        bool busy = false;
    };

    void dispatch();
    bool hostBusy(const QString& host) const;
    void onFetched(Slot& slot);
    void onFailed(Slot& slot, const QString& message);
    void release(Slot& slot);

    QList<Waiting> waiting_;
    std::array<Slot, MaxRunning> slots_;
    int generation_ = 0; // a cancelled run's queued dispatch does nothing
};
