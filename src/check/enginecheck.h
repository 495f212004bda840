#pragma once
// Check All Engines' run: every engine of the catalogue read and its add page fetched and
// compared, several pages at once but politely, each result reported as it comes.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

#include "check/formcheck.h"
#include "check/politefetch.h"
#include "engines/enginefile.h"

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
    static constexpr int MaxRunning = PoliteFetch::MaxRunning; // requests at once
    // Definitions read per turn of the event loop, so a long catalogue never stalls it.
    static constexpr int ReadsPerTurn = 25;
    // Engines read ahead of their turn, so that the next request can go to a free host; the
    // rest of the catalogue waits unread, so memory stays the same however long it is.
    static constexpr int ReadAhead = 256;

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
    void readSome();
    void readOnWhenRoom();
    // The engine's definition, or its row when it cannot be checked over the network.
    std::optional<EngineDefinition> readDefinition(const QByteArray& name);
    bool beforeFetch(qsizetype index, QUrl& url);
    void onRead(qsizetype index, const PoliteFetch::ReadPage& page);
    void onFailed(qsizetype index, const QString& message, qint64 ms);
    void finishIfDone();
    void report(EngineCheckRow row);

    QString baseDir_;
    QList<QByteArray> names_;
    qsizetype nextToRead_ = 0;
    // The engines whose add page is being fetched or read, by their place in names_; the
    // definition is read again when its turn comes, so only these few are held.
    QHash<qsizetype, EngineDefinition> inFlight_;
    PoliteFetch* fetch_;
    QTimer* reader_;
    int done_ = 0;
    bool running_ = false;
};
