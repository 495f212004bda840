// New Engines from Addresses without its window: the pasted list, the proposed names, a run
// against local hosts with its verdicts, Cancel, and Save Selected against Save Engine.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>

#include "check/bulkread.h"
#include "check/bulksave.h"
#include "checkpages.h"
#include "engines/saveengine.h"
#include "hostservers.h"
#include "testserver.h"
#include "workspace.h"

namespace {

using namespace std::chrono_literals;

TEST(AddressList, TakesOneAddressALineAndSaysWhyALineIsSkipped) {
    const AddressList list =
        parseAddressList("http://dir.example.com/add.php\r\n"
                         "\n"
                         "  https://other.example.org/submit  \n"
                         "Name;\"Add page; the real one\";Notes\n"
                         "Links,\"http://links.example.net/add?a=1,b=2\",http://ignored.example/\n"
                         "just some words\n"
                         "ftp://files.example.com/add\n"
                         "http://\n"
                         "http://dir.example.com/add.php\n"
                         "http://www.dir.example.com/other.php\n");
    const struct {
        QString address;
        int line;
        int sameHostAs;
    } addresses[] = {
        {"http://dir.example.com/add.php", 1, -1},
        {"https://other.example.org/submit", 3, -1},
        {"http://links.example.net/add?a=1,b=2", 5, -1},
        {"http://www.dir.example.com/other.php", 10, 1},
    };
    // The loop below indexes list.addresses by the expected positions, so a wrong size has to end
    // the test here.
    ASSERT_EQ(list.addresses.size(), std::size(addresses));
    for (std::size_t i = 0; i < std::size(addresses); ++i) {
        EXPECT_EQ(list.addresses[i].address, addresses[i].address);
        EXPECT_EQ(list.addresses[i].line, addresses[i].line);
        EXPECT_EQ(list.addresses[i].sameHostAs, addresses[i].sameHostAs) << i;
    }
    const QMap<int, QString> skipped{
        {4, "No http or https address"}, {6, "No http or https address"},
        {7, "No http or https address"}, {8, PageFetch::unusableAddress("http://")},
        {9, "Already listed on line 1"},
    };
    ASSERT_EQ(list.skipped.size(), skipped.size());
    for (const SkippedLine& line : list.skipped) {
        EXPECT_EQ(line.reason.toStdString(), skipped.value(line.line).toStdString()) << line.line;
        EXPECT_FALSE(line.text.isEmpty());
    }
}

// The taken names are in lower case, and a proposal is compared with them regardless of case:
// "Demo Directory" collides with "demo directory" and becomes "Demo Directory 2". A real host name
// wins over the title, while an IP address or localhost gives way to it. A blank title falls back
// to the host, and a title that leaves no usable name falls back to "Engine", here already taken
// and so "Engine 2".
TEST(EngineName, FromTheHostOrTheTitleValidAndUnique) {
    const QSet<QByteArray> taken{"dir.example.com", "demo directory", "engine"};
    const struct {
        const char* page;
        QString title;
        QByteArray name;
    } cases[] = {
        {"http://www.links.example.com/add", "Ignored", "links.example.com"},
        {"http://dir.example.com/add", {}, "dir.example.com 2"},
        {"http://127.0.0.1:8080/add", "Add <your> site: \"Links\" / Web?",
         "Add your site Links Web"},
        {"http://localhost/add", "Demo Directory", "Demo Directory 2"},
        {"http://127.0.0.1/add", "  ", "127.0.0.1"},
        {"http://127.0.0.1/add", "custeng", "Engine 2"}, // the catalogue's own file name
        {"http://127.0.0.1/add", "..", "Engine 2"},
    };
    // The third case loses the characters a name may not hold, and the gaps they leave shrink to
    // single spaces. Whatever the source of a name, it must also pass the check that saving
    // applies.
    for (const auto& c : cases) {
        const QByteArray name = proposeEngineName(QUrl(c.page), c.title, taken);
        EXPECT_EQ(name.toStdString(), c.name.toStdString()) << c.page;
        EXPECT_TRUE(isValidEngineName(name));
    }
}

// The tag is found in any letter case, entities are decoded, and runs of white space, the line
// break included, become one space with none left at the ends. A page without a title gives an
// empty string, not an error.
TEST(EngineName, TheTitleOfThePageWithEntitiesRead) {
    EXPECT_EQ(pageTitle("<html><head><TITLE>\n Tom &amp; Jerry&#39;s  Links </TITLE>", "text/html"),
              "Tom & Jerry's Links");
    EXPECT_EQ(pageTitle("<p>no title</p>", "text/html"), "");
}

// Collects the rows of a run as they are signalled. The bulk reader is declared after the
// workspace, so it is destroyed first and does not outlive the folder it was started on.
class BulkRunTest : public ::testing::Test {
  protected:
    BulkRunTest() {
        QObject::connect(&bulk, &BulkRead::read,
                         [this](const NewEngineRow& row) { rows.insert(row.address, row); });
    }

    Workspace workspace;
    BulkRead bulk;
    // Keyed by address: a second row for the same address would replace the first, so the map's
    // size counts distinct addresses, not signals.
    QMap<QString, NewEngineRow> rows;
};

TEST_F(BulkRunTest, EachPageGetsItsVerdictNameAndDefinition) {
    HostServers servers(3, [](int, const httplib::Request& request, httplib::Response& response) {
        response.set_content(CheckPages::listedAddPage(request.path), "text/html");
    });
    // An engine of the page's title exists already.
    CheckPages::save(workspace.path(),
                     CheckPages::engine("Plain", QUrl("http://plain.example/"), QUrl()));
    const QString good = servers.url(0, "good").toString();
    const QString captcha = servers.url(1, "captcha").toString();
    const QString sameHost = servers.url(1, "second").toString();
    const QString none = servers.url(2, "none").toString();
    // Nothing listens on this port, so the connection is refused and the row carries code 10061
    // with no page behind it.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/add").arg(closedLocalPort());
    const AddressList list =
        parseAddressList(QStringList{good, captcha, sameHost, none, refused}.join(u'\n'));
    ASSERT_EQ(list.addresses.size(), 5);

    // The spy has to exist before start(), and wait() runs the event loop in which the replies are
    // handled.
    QSignalSpy finished(&bulk, &BulkRead::finished);
    ASSERT_EQ(bulk.start(workspace.path(), list.addresses), std::nullopt);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(bulk.done(), 5);
    // operator[] on the map would insert an empty row for a missing address, so the count is
    // settled before any lookup.
    ASSERT_EQ(rows.size(), 5);

    const NewEngineRow& ready = rows[good];
    EXPECT_EQ(ready.verdict, NewEngineVerdict::Ready) << ready.warnings.join(' ').toStdString();
    EXPECT_EQ(ready.engine.name, "Directory good");
    EXPECT_EQ(fieldsFoundText(ready.fieldsFound), "5 of 15");
    EXPECT_EQ(ready.engine.addUrl, good.toLatin1());
    // The stored action is absolute and encoded, resolved against the address of the page the form
    // came from.
    EXPECT_EQ(ready.engine.action, servers.url(0, "add.cgi").toEncoded());
    EXPECT_EQ(ready.engine.method, "POST");
    EXPECT_EQ(ready.engine.field(StandardField::Url), "url");
    EXPECT_EQ(ready.engine.field(StandardField::Title), "title");
    EXPECT_EQ(ready.engine.field(StandardField::Email), "email");
    EXPECT_TRUE(selectedByDefault(ready));
    ASSERT_TRUE(ready.reading);
    // The proposal must equal what reviewDefaults gives for the same reading, form and cookie flag
    // when it starts from only the name and the add address. A field filled in by the run alone
    // would show up here.
    EXPECT_EQ(ready.engine, reviewDefaults(*ready.reading, ready.form, ready.setsCookie,
                                           EngineDefinition{"Directory good", good.toLatin1()}));

    const NewEngineRow& review = rows[captcha];
    EXPECT_EQ(review.verdict, NewEngineVerdict::NeedsReview);
    EXPECT_TRUE(review.warnings.join(' ').contains("CAPTCHA"))
        << review.warnings.join(' ').toStdString();
    EXPECT_FALSE(selectedByDefault(review));

    // Ready as well, but a second page of a host already listed waits for the user.
    const NewEngineRow& second = rows[sameHost];
    // A repeated host does not lower the verdict; only the default selection changes. The row says
    // so through repeatsHost and a warning that names the earlier line.
    EXPECT_EQ(second.verdict, NewEngineVerdict::Ready);
    EXPECT_TRUE(second.repeatsHost);
    EXPECT_TRUE(second.warnings.contains("Line 2 is on the same host."));
    EXPECT_FALSE(selectedByDefault(second));

    const NewEngineRow& noForm = rows[none];
    EXPECT_EQ(noForm.verdict, NewEngineVerdict::NoForm);
    // The title gives a name even when the page has no form, and the number 2 comes from the
    // engine saved above. No reading is kept for such a row, so code that uses reading must test
    // it first.
    EXPECT_EQ(noForm.engine.name, "Plain 2");
    EXPECT_EQ(noForm.warnings, QStringList{"The page has no form."});
    EXPECT_FALSE(noForm.reading);

    const NewEngineRow& unreachable = rows[refused];
    EXPECT_EQ(unreachable.verdict, NewEngineVerdict::Unreachable);
    EXPECT_TRUE(unreachable.error.startsWith("10061: ")) << unreachable.error.toStdString();
    // No page arrived, so there is no title to read and the bare host becomes the name.
    EXPECT_EQ(unreachable.engine.name, "127.0.0.1");

    // Server 1 has two of the addresses, and they must have been fetched one after the other. The
    // four requests are the five addresses less the refused one, which reached no server.
    EXPECT_EQ(servers.mostAtOnceOnOneHost(), 1);
    EXPECT_EQ(servers.requestCount(), 4); // nothing is submitted
}

// Host 0 answers at once while the other nine hold their replies, so the run is certain to be half
// done when it is cancelled: some rows are in and others are still on the wire.
TEST_F(BulkRunTest, CancelInTheMiddleLeavesNoLateRows) {
    constexpr int Hosts = 10;
    // Written by the test and read by handlers on the servers' threads, hence atomic. It is
    // declared before the servers so that it outlives the handlers that refer to it.
    std::atomic<bool> release = false;
    HostServers servers(Hosts,
                        [&release](int host, const httplib::Request&, httplib::Response& response) {
                            // Waits in 10 ms steps for at most 500 rounds, about 5 seconds, so a
                            // test that fails before the release still lets its handlers end.
                            for (int i = 0; i < 500 && host > 0 && !release; ++i)
                                std::this_thread::sleep_for(10ms);
                            response.set_content(CheckPages::listedAddPage("/good"), "text/html");
                        });
    QList<ListedAddress> addresses;
    // Thirty addresses, three for each host. The number in the query keeps them distinct;
    // otherwise the map of rows would merge them and the counts below would mean nothing.
    for (int i = 0; i < 3 * Hosts; ++i)
        addresses.append({servers.url(i % Hosts, QString("good?%1").arg(i)).toString(), i + 1});
    QSignalSpy finished(&bulk, &BulkRead::finished);
    QSignalSpy read(&bulk, &BulkRead::read);
    ASSERT_EQ(bulk.start(workspace.path(), addresses), std::nullopt);
    ASSERT_TRUE(read.wait(10000)); // the quick host's first page
    bulk.cancel();
    // Taken straight after cancel(), with no event loop run in between, so a row that arrives
    // later can be told from those already delivered.
    const qsizetype seen = rows.size();
    EXPECT_FALSE(bulk.isRunning());
    release = true;
    // Runs the event loop while the held replies come in, which gives a late row its chance to
    // appear.
    QTest::qWait(500);
    EXPECT_EQ(rows.size(), seen);
    // Guards the test itself: had all thirty rows arrived before the cancel, the comparison above
    // would prove nothing. A cancelled run does not signal finished either.
    EXPECT_LT(seen, addresses.size());
    EXPECT_EQ(finished.count(), 0);
}

// Every file below the folder, by its path relative to it.
QMap<QString, QByteArray> filesBelow(const QString& dir) {
    // Relative paths as keys let two different folders be compared with one ==, names and contents
    // together. Empty folders and hidden files do not enter the map.
    QMap<QString, QByteArray> files;
    for (QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files.insert(QDir(dir).relativeFilePath(path), file.readAll());
    }
    return files;
}

// Two folders start with the same engine "Old". One gets the new engines as a batch, the other
// gets them one by one through saveEngine, and in the end both must hold the same files byte for
// byte.
TEST(SaveSelected, WritesWhatSaveEngineWritesAndRefusesWithReasons) {
    const EngineDefinition old = CheckPages::engine("Old", QUrl("http://old.example/add"),
                                                    QUrl("http://old.example/add.cgi"));
    QList<EngineDefinition> fresh;
    for (const char* name : {"Links One", "links.example.com", "Zeta"})
        fresh.append(CheckPages::engine(name, QUrl(QString("http://%1/add").arg(name)),
                                        QUrl("http://example.com/add.cgi")));

    QTemporaryDir one;
    QTemporaryDir other;
    ASSERT_EQ(saveEngine(one.path(), old), std::nullopt);
    ASSERT_EQ(saveEngine(other.path(), old), std::nullopt);
    for (const EngineDefinition& engine : fresh)
        ASSERT_EQ(saveEngine(other.path(), engine), std::nullopt);

    QList<NewEngine> batch;
    for (const EngineDefinition& engine : fresh)
        batch.append({engine});
    // Three entries that must be refused, each for its own reason: a name that differs only in
    // case from an earlier one of the batch, a name that differs only in case from the catalogue's
    // "Old", and a name that cannot be a file name.
    EngineDefinition twice = fresh[0];
    twice.name = "LINKS ONE";
    EngineDefinition clash = fresh[1];
    clash.name = "old";
    EngineDefinition invalid = fresh[2];
    invalid.name = "a/b";
    batch.append({{twice}, {clash}, {invalid}});
    const BulkSave result = saveNewEngines(one.path(), batch);

    // A refusal does not stop the rest of the batch. Both lists keep the order of the batch, and
    // of two entries with one name the first is saved.
    EXPECT_EQ(result.saved, (QList<QByteArray>{"Links One", "links.example.com", "Zeta"}));
    ASSERT_EQ(result.refused.size(), 3);
    using Refusal = std::pair<QByteArray, QString>;
    EXPECT_EQ(result.refused[0], Refusal("LINKS ONE", "Another selected engine has this name."));
    EXPECT_EQ(result.refused[1], Refusal("old", "An engine of this name exists."));
    EXPECT_EQ(result.refused[2], Refusal("a/b", invalidEngineNameMessage("a/b")));
    // The other folder never saw the refused engines, so equality also shows that a refusal writes
    // nothing.
    EXPECT_EQ(filesBelow(one.path()), filesBelow(other.path()));
    EXPECT_EQ(bulkSaveReport(result),
              "3 engines saved.\nLINKS ONE: Another selected engine has this name.\n"
              "old: An engine of this name exists.\na/b: " +
                  invalidEngineNameMessage("a/b"));

    // Replacing, when the user said so, is what Save Engine does for the same definition.
    EngineDefinition replacement = fresh[2];
    replacement.name = "Old";
    // The second member of the entry allows replacing. Without it this name was refused above;
    // with it the existing definition is overwritten.
    EXPECT_EQ(saveNewEngines(one.path(), {{replacement, true}}).saved, QList<QByteArray>{"Old"});
    ASSERT_EQ(saveEngine(other.path(), replacement), std::nullopt);
    EXPECT_EQ(filesBelow(one.path()), filesBelow(other.path()));
}

TEST(SaveSelected, AnUnreadableCatalogueSavesNothing) {
    Workspace workspace;
    workspace.write("data/custeng.tnx", "Old\r\n");
    QFile::setPermissions(workspace.filePath("data/custeng.tnx"), QFileDevice::WriteOwner);
    // Tries the file instead of relying on the permission change, since a privileged user can
    // still read it and the case would not arise.
    if (QFile(workspace.filePath("data/custeng.tnx")).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the catalogue stays readable (running as root)";
    const BulkSave result = saveNewEngines(
        workspace.path(), {{CheckPages::engine("New", QUrl("http://new.example/"), QUrl())}});
    EXPECT_TRUE(result.saved.isEmpty());
    ASSERT_EQ(result.refused.size(), 1);
    EXPECT_TRUE(result.refused[0].second.startsWith("Cannot open file"));
    // The catalogue is the obstacle here, yet the definition file must not appear either: it would
    // be an engine that no catalogue lists.
    EXPECT_FALSE(QFile::exists(workspace.filePath("data/New.tnx")));
}

} // namespace
