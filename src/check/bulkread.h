#pragma once
// New Engines from Addresses: a list of add pages read as Read Form reads one, politely and
// several at once, each page judged and given a proposed definition and a name of its own.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

#include "check/politefetch.h"
#include "engines/enginefile.h"
#include "forms/pagereader.h"

// An address of the list and where it stood.
struct ListedAddress {
    QString address;
    int line = 0;        // 1 for the first line
    int sameHostAs = -1; // the line of an earlier address on the same host, or -1
};

// A line that holds no address to read, and why.
struct SkippedLine {
    int line = 0;
    QString text;
    QString reason;
};

struct AddressList {
    QList<ListedAddress> addresses;
    QList<SkippedLine> skipped;
};

// One address a line; a line of comma-, semicolon- or tab-separated cells gives its first
// cell that is an http(s) address. Blank lines are passed over; any other line without an
// address, or with one already listed, is skipped with the reason.
AddressList parseAddressList(const QString& text);

// The text of a file of addresses, read as UTF-8 (as spreadsheets export CSV), or why it
// cannot be read.
struct AddressFile {
    QString text;
    QString error;
};
AddressFile readAddressFile(const QString& path);

enum class NewEngineVerdict {
    Ready,       // a form with an action and the URL and title fields found, nothing to check
    NeedsReview, // a form, but something the user should look at first
    NoForm,      // the page has no form that adds sites
    Unreachable, // the page could not be read
};
// "Ready", "Needs review", "No form", "Unreachable".
QString newEngineVerdictText(NewEngineVerdict verdict);

// "9 of 15": the standard fields the proposal fills.
QString fieldsFoundText(int found);

// A name for the engine of `page`: its host without "www.", or the page's title when the
// host is an IP address or "localhost" (or the host when there is no title either); made a
// valid engine name, and numbered (" 2", " 3", ...) until no name of `taken` (lower case)
// is the same in any letter case. `numbered`, when given, remembers the next number of each
// name, so that a long list of pages of one title is named in linear time.
QByteArray proposeEngineName(const QUrl& page, const QString& title, const QSet<QByteArray>& taken,
                             QHash<QByteArray, int>* numbered = nullptr);

// What the Read Form review gives for form `form` of the page when the user takes its
// proposals as they are ticked at first, starting from `current`.
EngineDefinition reviewDefaults(const PageReading& reading, int form, bool setsCookie,
                                const EngineDefinition& current);

// A read page judged for a new engine.
struct PageJudgement {
    NewEngineVerdict verdict = NewEngineVerdict::NoForm;
    int form = -1; // the form proposed, or -1
    int fieldsFound = 0;
    QStringList warnings;
    EngineDefinition engine; // `current` with the review's defaults taken
};
PageJudgement judgePage(const PageReading& reading, bool setsCookie,
                        const EngineDefinition& current);

struct NewEngineRow {
    qsizetype index = -1; // in the address list
    QString address;      // as listed
    int line = 0;
    NewEngineVerdict verdict = NewEngineVerdict::Unreachable;
    QString error; // why the page could not be read
    int form = -1;
    int fieldsFound = 0;
    QStringList warnings;
    EngineDefinition engine; // its name is the proposed one
    bool repeatsHost = false;
    std::shared_ptr<const PageReading> reading; // for the review; null when unreachable
    bool setsCookie = false;
};

// Ready rows are saved unless another address of the list is on the same host.
bool selectedByDefault(const NewEngineRow& row);

class BulkRead : public QObject {
    Q_OBJECT
  public:
    // Addresses queued ahead of their turn, so that the next request can go to a free host;
    // the rest of the list waits as text.
    static constexpr int QueueAhead = 64;

    explicit BulkRead(QObject* parent = nullptr);
    ~BulkRead() override;

    // Reads every address, ending any run first. Names of the catalogue below `baseDir` (and
    // of its definition files) are never proposed. The message when the catalogue cannot be
    // read; nothing is read then.
    [[nodiscard]] std::optional<QString> start(const QString& baseDir,
                                               QList<ListedAddress> addresses);
    // Stops every request; no row or signal of this run follows.
    void cancel();
    bool isRunning() const { return running_; }
    int total() const { return int(addresses_.size()); }
    int done() const { return done_; }

    void setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes);

  signals:
    void read(const NewEngineRow& row);
    void finished(); // every address has its row

  private:
    void queueMore();
    void onRead(qsizetype index, const PoliteFetch::ReadPage& page);
    void onFailed(qsizetype index, const QString& message);
    NewEngineRow rowFor(qsizetype index) const;
    QByteArray takeName(const QUrl& page, const QString& title);
    void report(const NewEngineRow& row);

    QString baseDir_;
    QList<ListedAddress> addresses_;
    QSet<QByteArray> taken_; // lower case
    QHash<QByteArray, int> numbered_;
    qsizetype nextToQueue_ = 0;
    PoliteFetch* fetch_;
    int done_ = 0;
    bool running_ = false;
};
