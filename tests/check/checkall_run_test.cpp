// Check All Engines' run against local web servers: a verdict from a page made for each, an
// unreadable definition among the rest, Cancel, and the limits on requests at once.

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "checkpages.h"
#include "files/listfile.h"
#include "hostservers.h"
#include "check/enginecheck.h"
#include "testserver.h"
#include "workspace.h"

namespace {

using namespace std::chrono_literals;

// Keeps the rows in a list in the order they arrive, not in a map, so that an engine reported
// twice shows up in the count.
class CheckRunTest : public ::testing::Test {
  protected:
    CheckRunTest() {
        QObject::connect(&check, &EngineCheck::checked,
                         [this](const EngineCheckRow& row) { rows.append(row); });
    }

    // Used wherever the order of the catalogue matters or an engine is spoiled afterwards: the
    // engine is listed first, and the test then damages or removes its file.
    void save(const EngineDefinition& engine) { CheckPages::save(workspace.path(), engine); }

    // Runs the check to its end.
    void runAll() {
        // A failed ASSERT in here leaves only this helper, and the calling test goes on. Tests
        // therefore check the number or presence of rows again before relying on them.
        QSignalSpy finished(&check, &EngineCheck::finished);
        ASSERT_EQ(check.start(workspace.path()), std::nullopt);
        ASSERT_TRUE(finished.wait(20000));
    }

    // A repeated engine would collapse into one entry here, so callers compare the size of rows as
    // well.
    QMap<QByteArray, EngineCheckRow> rowsByName() const {
        QMap<QByteArray, EngineCheckRow> byName;
        for (const EngineCheckRow& row : rows)
            byName.insert(row.engine, row);
        return byName;
    }

    Workspace workspace;
    EngineCheck check;
    QList<EngineCheckRow> rows;
};

// Ten engines, each with its own reason for a verdict, share one run. The point is that a bad
// definition, a page that cannot be parsed or a refused connection costs only its own row.
TEST_F(CheckRunTest, EachEngineGetsItsVerdictAndAnUnreadableOneStopsNothing) {
    TestServer server;
    // The page is captured by value because the handler runs later, on the server's side, when the
    // argument of this call is long gone.
    const auto answer = [](QByteArray page) {
        return [page](const httplib::Request&, httplib::Response& response) {
            response.set_content(page.toStdString(), "text/html");
        };
    };
    server.onGet("/fits", answer(CheckPages::fittingPage("/add.cgi")));
    server.onGet("/moved", answer(CheckPages::fittingPage("/new.cgi")));
    server.onGet("/captcha",
                 answer(CheckPages::fittingPage("/add.cgi", R"(<div class="h-captcha"></div>)")));
    // The redirect leads to a form that still fits, so the verdict is Ok: being sent on to another
    // address is not in itself a change.
    server.onGet("/old", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/fits");
    });
    // Deeper than the parser survives: the run goes on, the row says why.
    server.onGet("/deep", answer(QByteArray("<i>").repeated(300'000) +
                                 CheckPages::fittingPage("/add.cgi")));
    server.start();
    const QUrl action = server.url("/add.cgi");

    // The definition that cannot be read comes first: the others are checked all the same.
    save(CheckPages::engine("BadCount", server.url("/fits"), action));
    // Overwrites the file just saved, so the catalogue still lists the engine while its field
    // count is no number. The parse error becomes the row's details.
    workspace.write("data/BadCount.tnx", "[ExtraFields]\r\nextrafields=many\r\n");
    save(CheckPages::engine("Fits", server.url("/fits"), action));
    save(CheckPages::engine("Moved", server.url("/moved"), action));
    save(CheckPages::engine("Captcha", server.url("/captcha"), action));
    save(CheckPages::engine("Redirected", server.url("/old"), action));
    // No handler is set for /gone, so the server answers 404 and the row reads as unreachable with
    // the status in its text.
    save(CheckPages::engine("Gone", server.url("/gone"), action));
    save(CheckPages::engine("Deep", server.url("/deep"), action));
    save(CheckPages::engine(
        "Refused", QUrl(QStringLiteral("http://127.0.0.1:%1/add").arg(closedLocalPort())), action));
    save(CheckPages::engine("Blank", QUrl("http://"), action));
    save(CheckPages::engine("Missing", server.url("/fits"), action));
    // The engine stays in the catalogue but its file is gone, which must give a row of its own and
    // not a silent gap.
    QFile::remove(workspace.filePath("data/Missing.tnx"));

    runAll();

    const QString missingPath = QDir::toNativeSeparators(workspace.filePath("data/Missing.tnx"));
    const QString moved = QStringLiteral("Action: %1 \u2192 %2")
                              .arg(action.toString(), server.url("/new.cgi").toString());
    // Nine of the ten engines, with their exact details. Refused is checked apart, by its code
    // alone, as only the start of its text is fixed here.
    const struct {
        QByteArray engine;
        CheckVerdict verdict;
        QString details;
    } expected[] = {
        {"BadCount", CheckVerdict::Unreadable, "'many' is not a valid integer value"},
        {"Fits", CheckVerdict::Ok, ""},
        {"Moved", CheckVerdict::Changed, moved},
        {"Captcha", CheckVerdict::Changed, "CAPTCHA: h-captcha"},
        {"Redirected", CheckVerdict::Ok, ""},
        {"Gone", CheckVerdict::Unreachable, "151: 404 Not Found"},
        {"Deep", CheckVerdict::Unreachable,
         "The add page was not read: the page nests its elements more than 4000 levels deep, "
         "which no real add page does"},
        {"Blank", CheckVerdict::NoAddPage, "The definition names no add page"},
        {"Missing", CheckVerdict::Unreadable, "Cannot open file " + missingPath},
    };
    const QMap<QByteArray, EngineCheckRow> byName = rowsByName();
    EXPECT_EQ(rows.size(), 10);
    EXPECT_EQ(check.done(), 10);
    EXPECT_EQ(check.total(), 10);
    // The lookup is on a const map, which returns a default row for a missing name. The ASSERT
    // keeps that from being compared as if it were a result.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.engine.constData());
        ASSERT_TRUE(byName.contains(e.engine));
        EXPECT_EQ(verdictText(byName[e.engine].verdict).toStdString(),
                  verdictText(e.verdict).toStdString());
        EXPECT_EQ(byName[e.engine].details.toStdString(), e.details.toStdString());
    }
    ASSERT_TRUE(byName.contains("Refused"));
    EXPECT_EQ(byName["Refused"].verdict, CheckVerdict::Unreachable);
    EXPECT_TRUE(byName["Refused"].details.startsWith("10061: "))
        << byName["Refused"].details.toStdString();
    // The time is 0 or more once a page was asked for, and -1 when there was no address to ask.
    EXPECT_GE(byName["Fits"].ms, 0);
    EXPECT_EQ(byName["Blank"].ms, -1);
    // Nothing but GET went out: a check never submits.
    for (const RecordedRequest& request : server.requests())
        EXPECT_EQ(request.method, "GET");
}

// An absent catalogue counts as an empty one, not as an error. wait() sees only signals sent after
// it is called, so finished must come through the event loop and not from inside start(); a caller
// may rely on that order.
TEST_F(CheckRunTest, WithoutACatalogueTheRunEndsAtOnce) {
    QSignalSpy finished(&check, &EngineCheck::finished);
    EXPECT_EQ(check.start(workspace.path()), std::nullopt);
    EXPECT_TRUE(finished.wait(2000));
    EXPECT_FALSE(check.isRunning());
    EXPECT_TRUE(rows.isEmpty());
}

// Ten hosts with three engines each. Ten is more than the eight allowed at once, so a run that
// kept only the rule of one request per host would go over the limit and fail.
TEST_F(CheckRunTest, OneRequestPerHostAndAtMostEightAtOnce) {
    constexpr int Hosts = 10;
    constexpr int PerHost = 3;
    HostServers servers(
        Hosts,
        [](int, const httplib::Request&, httplib::Response& response) {
            response.set_content(CheckPages::fittingPage("/add.cgi").toStdString(), "text/html");
        },
        40ms);
    // Each host's engines stand together in the catalogue, where a careless run would send
    // them all at once.
    for (int host = 0; host < Hosts; ++host)
        for (int i = 0; i < PerHost; ++i)
            save(CheckPages::engine("Engine" + QByteArray::number(host * PerHost + i),
                                    servers.url(host, "add.html"), servers.url(host, "add.cgi")));

    runAll();

    // One request for each of the 30 engines. The next checks bound the run from both sides: never
    // two on one host, never above the limit, but at least two hosts at the same time, so that a
    // run asking strictly one by one fails as well.
    EXPECT_EQ(servers.requestCount(), Hosts * PerHost);
    EXPECT_EQ(servers.mostAtOnceOnOneHost(), 1);
    EXPECT_LE(servers.mostAtOnce(), EngineCheck::MaxRunning);
    EXPECT_GE(servers.mostAtOnce(), 2); // the hosts are asked side by side
    ASSERT_EQ(rows.size(), Hosts * PerHost);
    for (const EngineCheckRow& row : rows)
        EXPECT_EQ(row.verdict, CheckVerdict::Ok)
            << row.engine.constData() << ": " << row.details.toStdString();
}

// With 40 engines more than ReadAhead, the run must go back for further definitions after its
// first stretch. One that stopped there would report too few rows or never finish.
TEST_F(CheckRunTest, ACatalogueLongerThanTheReadAheadIsCheckedWhole) {
    HostServers servers(2, [](int, const httplib::Request&, httplib::Response& response) {
        response.set_content(CheckPages::fittingPage("/add.cgi").toStdString(), "text/html");
    });
    const int count = EngineCheck::ReadAhead + 40;
    QList<QByteArray> names;
    // This test does not go through save(), so it makes the folder itself before writing into it.
    QDir(workspace.path()).mkdir("data");
    for (int i = 0; i < count; ++i) {
        EngineDefinition engine =
            CheckPages::engine("Engine" + QByteArray::number(i), servers.url(i % 2, "add.html"),
                               servers.url(i % 2, "add.cgi"));
        // The definitions are written directly and the catalogue once at the end, instead of
        // updating the catalogue for every engine.
        ASSERT_EQ(writeEngineDefinition(definitionPath(workspace.path(), engine.name), engine),
                  std::nullopt);
        names.append(engine.name);
    }
    ASSERT_EQ(writeListFile(cataloguePath(workspace.path()), names), std::nullopt);

    runAll();

    EXPECT_EQ(servers.requestCount(), count);
    // The first count finds a missing or extra row, the second finds an engine reported twice in
    // place of another.
    ASSERT_EQ(rows.size(), count);
    EXPECT_EQ(rowsByName().size(), count);
    EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](const EngineCheckRow& row) {
        return row.verdict == CheckVerdict::Ok;
    }));
}

// Each of four hosts holds its first request, so of the twelve engines with an address four are on
// the wire and eight wait for their turn. Cancelling has to silence both groups.
TEST_F(CheckRunTest, CancelStopsAtOnceWithNoLateRows) {
    constexpr int Hosts = 4;
    std::atomic<bool> release = false;
    HostServers servers(
        Hosts, [&release](int, const httplib::Request&, httplib::Response& response) {
            // Holds the reply until the release, for about 5 seconds at most, so the handlers end
            // even if the test stops early.
            for (int i = 0; i < 500 && !release; ++i)
                std::this_thread::sleep_for(10ms);
            response.set_content(CheckPages::fittingPage("/add.cgi").toStdString(), "text/html");
        });
    for (int i = 0; i < 3 * Hosts; ++i)
        save(CheckPages::engine("Engine" + QByteArray::number(i),
                                servers.url(i % Hosts, "add.html"),
                                servers.url(i % Hosts, "add.cgi")));
    save(CheckPages::engine("Blank", QUrl(), QUrl()));

    QSignalSpy finished(&check, &EngineCheck::finished);
    ASSERT_EQ(check.start(workspace.path()), std::nullopt);
    // Cancelling before all four requests have arrived would leave open whether a later one was
    // sent too late. The macro runs the event loop while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(servers.requestCount(), Hosts, 5000);
    const qsizetype before = rows.size(); // the engine without an add page, at most
    // Blank needs no request, so its row may or may not be in by now; both are accepted.
    EXPECT_LE(before, 1);
    check.cancel();
    EXPECT_FALSE(check.isRunning());

    release = true; // the pages that were asked for arrive now
    // Gives the released replies and any waiting engine time to show themselves before the counts
    // are compared.
    QTest::qWait(500);
    EXPECT_EQ(rows.size(), before);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(servers.requestCount(), Hosts); // no engine waiting its turn was sent
}

} // namespace
