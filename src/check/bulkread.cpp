/*
 * Turns a text of addresses into rows that each carry a verdict and a proposed engine definition.
 * parseAddressList picks the addresses out of the text, BulkRead::start loads the names the
 * catalogue already holds, and queueMore feeds the fetcher in portions. An answer comes back with
 * its index in addresses_, which ties the page to its line; onRead or onFailed then builds the
 * row, takes a name for it and hands it to report. Names handed out go into taken_ and numbered_,
 * so numbering follows the order in which pages arrive, not the order of the list.
 */
#include "check/bulkread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <arpa/inet.h>

#include "engines/catalogue.h"
#include "files/cp1252.h"
#include "forms/review.h"

namespace {

// The cells of a line: separated by commas, semicolons or tabs, a cell in double quotes
// keeping its separators and its doubled quotes as one.
QStringList cellsOf(const QString& line) {
    // For example, the line a;"x, ""y""" gives two cells: a, and x, "y". A quote that is never
    // closed runs to the end of the line and takes the separators with it.
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',' || c == u';' || c == u'\t') {
            cells.append(cell.trimmed());
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last cell has no separator after it, so it is added here; the result therefore holds at
    // least one cell, if only an empty one.
    cells.append(cell.trimmed());
    return cells;
}

bool looksLikeWebAddress(const QString& text) {
    return text.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

// The host as a site is known by: lower case, without "www.".
QString siteHost(const QUrl& url) {
    QString host = url.host().toLower();
    if (host.startsWith(QStringLiteral("www."))) host.remove(0, 4);
    return host;
}

bool isIpAddress(const QString& host) {
    const QByteArray text = host.toLatin1();
    // The IPv6 structure is the larger of the two, so the same buffer can take the result of
    // either call. The bytes are not used, just whether the text parses.
    in6_addr address{};
    return inet_pton(AF_INET, text.constData(), &address) == 1 ||
           inet_pton(AF_INET6, text.constData(), &address) == 1;
}

// A host that names no site: an IP address or this computer.
bool hostSaysLittle(const QUrl& url) {
    const QString host = url.host().toLower();
    return host.isEmpty() || host == u"localhost" || isIpAddress(host);
}

// The text made a valid engine name: characters a file name cannot hold become blanks.
QByteArray asEngineName(const QString& text) {
    QByteArray name = toCp1252Lossy(text.simplified());
    // Each character is tried behind a plain letter, so that it is judged as part of a name and
    // not as a whole name.
    for (char& c : name)
        if (!isValidEngineName(QByteArray("a") + c)) c = ' ';
    // The blanks just put in may stand in a row or at the ends, so they are collapsed again before
    // the length is measured.
    name = name.simplified();
    constexpr int MaxLength = 60;
    // The cut can fall right after a blank, which trimmed() then removes.
    if (name.size() > MaxLength) name = name.left(MaxLength).trimmed();
    // A name can be refused as a whole although its characters pass one by one, and a text without
    // usable characters leaves nothing; both fall back to a fixed name.
    if (name.isEmpty() || !isValidEngineName(name)) name = "Engine";
    return name;
}

} // namespace

AddressList parseAddressList(const QString& text) {
    AddressList list;
    QHash<QString, int> lineOfAddress;
    QHash<QString, int> lineOfHost;
    // The two-character line end is tried first: otherwise a Windows line end would count as two
    // lines and the reported line numbers would be wrong.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (int i = 0; i < lines.size(); ++i) {
        const int line = i + 1;
        const QString trimmed = lines[i].trimmed();
        if (trimmed.isEmpty()) continue;
        QString address;
        QString reason = QStringLiteral("No http or https address");
        for (const QString& cell : cellsOf(trimmed)) {
            if (!looksLikeWebAddress(cell)) continue;
            if (const QString problem = PageFetch::unusableAddress(cell); !problem.isEmpty()) {
                // An unusable address does not end the search, since a later cell may hold a good
                // one. If none does, the problem found last is the reason given.
                reason = problem;
                continue;
            }
            address = cell;
            break;
        }
        if (address.isEmpty()) {
            list.skipped.append({line, trimmed, reason});
            continue;
        }
        const QUrl url(address, QUrl::StrictMode);
        const QString key = url.adjusted(QUrl::NormalizePathSegments).toString();
        if (const auto earlier = lineOfAddress.constFind(key); earlier != lineOfAddress.cend()) {
            list.skipped.append(
                {line, trimmed, QStringLiteral("Already listed on line %1").arg(*earlier)});
            continue;
        }
        lineOfAddress.insert(key, line);
        const QString host = siteHost(url);
        list.addresses.append({address, line, int(lineOfHost.value(host, -1))});
        lineOfHost.insert(host, lineOfHost.value(host, line));
    }
    return list;
}

AddressFile readAddressFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(path)};
    return {QString::fromUtf8(file.readAll()), {}};
}

QString newEngineVerdictText(NewEngineVerdict verdict) {
    switch (verdict) {
    case NewEngineVerdict::Ready:
        return QStringLiteral("Ready");
    case NewEngineVerdict::NeedsReview:
        return QStringLiteral("Needs review");
    case NewEngineVerdict::NoForm:
        return QStringLiteral("No form");
    case NewEngineVerdict::Unreachable:
        break;
    }
    return QStringLiteral("Unreachable");
}

QString fieldsFoundText(int found) {
    return QStringLiteral("%1 of %2").arg(found).arg(StandardFieldCount);
}

QByteArray proposeEngineName(const QUrl& page, const QString& title, const QSet<QByteArray>& taken,
                             QHash<QByteArray, int>* numbered) {
    const QByteArray base =
        asEngineName(hostSaysLittle(page) && !title.trimmed().isEmpty() ? title : siteHost(page));
    QByteArray name = base;
    // Numbering begins at 2 because the bare name counts as the first. With "links" and "links 2"
    // taken, the loop tries "Links", "Links 2" and "Links 3", and leaves n at 4 for the next call.
    // The result is not added to the taken names: the caller has to do that before asking again.
    int n = numbered ? numbered->value(base.toLower(), 2) : 2;
    for (; taken.contains(name.toLower()); ++n)
        name = base + ' ' + QByteArray::number(n);
    if (numbered) numbered->insert(base.toLower(), n);
    return name;
}

EngineDefinition reviewDefaults(const PageReading& reading, int form, bool setsCookie,
                                const EngineDefinition& current) {
    // The form index is used unchecked, so it must lie within reading.forms.
    const PageForm& page = reading.forms[form];
    return acceptedReview(page, proposeDefinition(page), setsCookie, current);
}

PageJudgement judgePage(const PageReading& reading, bool setsCookie,
                        const EngineDefinition& current) {
    PageJudgement judgement;
    judgement.engine = current;
    if (reading.chosen < 0) {
        judgement.warnings.append(reading.forms.isEmpty()
                                      ? QStringLiteral("The page has no form.")
                                      : QStringLiteral("No form of the page looks like one that "
                                                       "adds sites."));
        // The verdict stays at its default, NoForm, and the engine is returned exactly as it was
        // passed in.
        return judgement;
    }
    judgement.form = reading.chosen;
    // The chosen form is the one the review opens with: a reading made in the background
    // brings its proposal along.
    const FormProposal proposal = reading.firstProposal
                                      ? *reading.firstProposal
                                      : proposeDefinition(reading.forms[reading.chosen]);
    // Adds one for each field that has a name in the proposal, as the comparison gives 0 or 1.
    for (const QString& field : proposal.fields)
        judgement.fieldsFound += !field.isEmpty();
    if (proposal.action.isEmpty())
        judgement.warnings.append(QStringLiteral("The form names no address to send to."));
    const char* const standard[] = {"URL", "title"};
    const StandardField needed[] = {StandardField::Url, StandardField::Title};
    for (int i = 0; i < 2; ++i)
        if (proposal.fields[static_cast<int>(needed[i])].isEmpty())
            judgement.warnings.append(
                QStringLiteral("No field of the form takes the site's %1.").arg(standard[i]));
    if (reading.close)
        judgement.warnings.append(QStringLiteral("Another form of the page looks nearly as "
                                                 "likely: check that this is the one."));
    judgement.warnings.append(proposal.warnings);
    // A single warning, including one that came with the proposal, is enough for NeedsReview, so
    // all warnings must be gathered before this point.
    judgement.verdict =
        judgement.warnings.isEmpty() ? NewEngineVerdict::Ready : NewEngineVerdict::NeedsReview;
    judgement.engine = acceptedReview(reading.forms[reading.chosen], proposal, setsCookie, current);
    return judgement;
}

bool selectedByDefault(const NewEngineRow& row) {
    return row.verdict == NewEngineVerdict::Ready && !row.repeatsHost;
}

BulkRead::BulkRead(QObject* parent) : QObject(parent), fetch_(new PoliteFetch(this)) {
    connect(fetch_, &PoliteFetch::read, this,
            [this](qsizetype index, const PoliteFetch::ReadPage& page) { onRead(index, page); });
    // The signal also carries the time taken, which is of no use here and is dropped.
    connect(fetch_, &PoliteFetch::failed, this,
            [this](qsizetype index, const QString& message) { onFailed(index, message); });
}

BulkRead::~BulkRead() {
    cancel();
}

void BulkRead::setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes) {
    fetch_->setLimitsForTests(idleTimeoutMs, maxReplyBytes);
}

std::optional<QString> BulkRead::start(const QString& baseDir, QList<ListedAddress> addresses) {
    cancel();
    const CatalogueRead catalogue = readCatalogue(baseDir);
    // An unreadable catalogue ends the start after the previous run was cancelled but before its
    // list and counts are replaced.
    if (!catalogue.error.isEmpty()) return catalogue.error;
    baseDir_ = baseDir;
    taken_.clear();
    numbered_.clear();
    for (const QByteArray& name : catalogue.entries)
        taken_.insert(name.toLower());
    addresses_ = std::move(addresses);
    nextToQueue_ = 0;
    done_ = 0;
    // Must be set before queueMore, whose loop does nothing while no run is on.
    running_ = true;
    queueMore();
    // With no addresses there will be no row to trigger finished, so it is emitted from here. It
    // is queued so that the caller has returned from start before the signal arrives.
    if (addresses_.isEmpty()) {
        running_ = false;
        QMetaObject::invokeMethod(this, &BulkRead::finished, Qt::QueuedConnection);
    }
    return std::nullopt;
}

void BulkRead::cancel() {
    // Cleared before the fetcher is stopped, so that a result still delivered meanwhile finds
    // report closed and produces no row.
    running_ = false;
    fetch_->cancel();
}

void BulkRead::queueMore() {
    // Tops the queue up to QueueAhead waiting addresses. It runs at the start and again with each
    // result, which is how the rest of a long list gets its turn.
    while (running_ && nextToQueue_ < addresses_.size() && fetch_->waiting() < QueueAhead) {
        const qsizetype index = nextToQueue_++;
        const QUrl page(addresses_[index].address, QUrl::StrictMode);
        // A page on a host that names no site is named after its title.
        fetch_->enqueue(index, page, hostSaysLittle(page));
    }
}

NewEngineRow BulkRead::rowFor(qsizetype index) const {
    const ListedAddress& listed = addresses_[index];
    NewEngineRow row;
    row.index = index;
    row.address = listed.address;
    row.line = listed.line;
    row.repeatsHost = listed.sameHostAs >= 0;
    row.engine.addUrl = toCp1252Lossy(listed.address);
    return row;
}

QByteArray BulkRead::takeName(const QUrl& page, const QString& title) {
    // If "Links" is free in taken_ but has a definition file, it is marked as taken and the next
    // proposal is "Links 2". Marking it first is what makes each round propose something new, so
    // the loop ends.
    QByteArray name = proposeEngineName(page, title, taken_, &numbered_);
    // A definition file the catalogue does not name would be overwritten all the same.
    while (QFileInfo::exists(definitionPath(baseDir_, name))) {
        taken_.insert(name.toLower());
        name = proposeEngineName(page, title, taken_, &numbered_);
    }
    taken_.insert(name.toLower());
    return name;
}

void BulkRead::onRead(qsizetype index, const PoliteFetch::ReadPage& page) {
    // The queue is refilled before the page is judged, so the fetcher has work again as early as
    // possible.
    queueMore();
    NewEngineRow row = rowFor(index);
    const QUrl listed(row.address, QUrl::StrictMode);
    const PageReading& reading = *page.reading;
    if (!reading.refusal.isEmpty()) {
        row.verdict = NewEngineVerdict::Unreachable;
        row.error = QStringLiteral("The add page was not read: %1").arg(reading.refusal);
        // Without a title the name comes from the host, even for an IP address. A page that failed
        // still uses up a name.
        row.engine.name = takeName(listed, {});
        report(row);
        return;
    }
    // The name has to be set before judging, because judgePage starts from row.engine and its
    // result replaces that engine below.
    row.engine.name = takeName(listed, page.title);
    PageJudgement judgement = judgePage(reading, page.setsCookie, row.engine);
    row.verdict = judgement.verdict;
    row.form = judgement.form;
    row.fieldsFound = judgement.fieldsFound;
    row.warnings = std::move(judgement.warnings);
    // Added after the verdict, so a row may be Ready and still carry this warning;
    // selectedByDefault therefore looks at repeatsHost itself.
    if (row.repeatsHost)
        row.warnings.append(
            QStringLiteral("Line %1 is on the same host.").arg(addresses_[index].sameHostAs));
    row.engine = std::move(judgement.engine);
    row.setsCookie = page.setsCookie;
    // The reading is shared, not copied, and is kept just for pages with a form to review;
    // otherwise the row does not hold on to it.
    if (!reading.forms.isEmpty()) row.reading = page.reading;
    report(row);
}

void BulkRead::onFailed(qsizetype index, const QString& message) {
    queueMore();
    NewEngineRow row = rowFor(index);
    row.verdict = NewEngineVerdict::Unreachable;
    row.error = message;
    row.engine.name = takeName(QUrl(row.address, QUrl::StrictMode), {});
    report(row);
}

void BulkRead::report(const NewEngineRow& row) {
    if (!running_) return;
    ++done_;
    emit read(row);
    // A slot of read may have cancelled the run, hence the second look at running_. It is cleared
    // before finished is emitted, so a slot of that signal sees the run as over and can start
    // another.
    if (running_ && done_ == addresses_.size()) {
        running_ = false;
        emit finished();
    }
}
