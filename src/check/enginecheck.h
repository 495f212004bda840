#pragma once
// Check All Engines' run: every engine of the catalogue read and its add page fetched and
// compared, several pages at once but politely, each result reported as it comes.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <array>
#include <optional>

#include "engines/enginefile.h"
#include "net/cookiejar.h"
#include "check/formcheck.h"

class PageFetch;
class QTimer;

struct EngineCheckRow {
    QByteArray engine; // the name as the catalogue holds it
    CheckVerdict verdict = CheckVerdict::Ok;
    QString details; // the differences, or the reason the engine could not be checked
    qint64 ms = -1;  // how long its add page took; -1 when none was fetched
};

class EngineCheck : public QObject {
    Q_OBJECT
  public:
    static constexpr int MaxRunning = 8; // requests at once
    // Definitions read per turn of the event loop, so a long catalogue never stalls it.
    static constexpr int ReadsPerTurn = 25;
    // Engines read ahead of their turn, so that the next request can go to a free host; the
    // rest of the catalogue waits unread, so memory stays the same however long it is.
    static constexpr int ReadAhead = 256;
    // Pages fetched and waiting to be read on other threads, so that no page stalls the
    // window; no further page is fetched while this many wait, so memory stays bounded.
    static constexpr int MaxReading = MaxRunning;

    explicit EngineCheck(QObject* parent = nullptr);
    ~EngineCheck() override;

    // Checks every engine of the catalogue below `baseDir`, ending any run first. The
    // message when the catalogue cannot be read; nothing is checked then.
    [[nodiscard]] std::optional<QString> start(const QString& baseDir);
    // Checks the named engines, each once, in their order, ending any run first.
    void start(const QString& baseDir, const QList<QByteArray>& names);
    // Stops every request; no row or signal of this run follows.
    void cancel();
    bool isRunning() const { return running_; }
    // Engines in the catalogue (each name once) and how many have their row.
    int total() const { return int(names_.size()); }
    int done() const { return done_; }

    // Tests shorten the time-out of every request; the program keeps the default.
    void setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes);

  signals:
    void started(const QByteArray& engine); // its add page is being read
    void checked(const EngineCheckRow& row);
    void finished(); // every engine has its row

  private:
    // An engine whose add page waits its turn; its definition is read again when it goes.
    struct Waiting {
        QByteArray name;
        QString host;
    };
    struct Slot {
        PageFetch* fetch = nullptr;
        CookieJar jar;
        QByteArray name;
        QString host;
        EngineDefinition engine;
        QElapsedTimer clock;
        bool busy = false;
    };

    void readSome();
    // The engine's definition, or its row when it cannot be checked over the network.
    std::optional<EngineDefinition> readDefinition(const QByteArray& name);
    void dispatch();
    void finishIfDone();
    bool hostBusy(const QString& host) const;
    void onFetched(Slot& slot);
    void onFailed(Slot& slot, const QString& message);
    void onRead(QFutureWatcher<PageReading>* watcher, const QByteArray& name,
                const EngineDefinition& engine, const QUrl& address, qint64 ms);
    void report(EngineCheckRow row);
    void release(Slot& slot);

    QString baseDir_;
    QList<QByteArray> names_;
    qsizetype nextToRead_ = 0;
    QList<Waiting> waiting_;
    std::array<Slot, MaxRunning> slots_;
    QTimer* reader_;
    QList<QFutureWatcher<PageReading>*> reading_;
    int done_ = 0;
    bool running_ = false;
};
