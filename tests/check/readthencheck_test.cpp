// Read Form and Check All Engines read a page one way: the definition Read Form proposes for
// an add page, saved and loaded back, is OK in the check against that same page; a page that
// really changed since gives Changed, saying what changed.

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <mutex>

#include "check/enginecheck.h"
#include "checkpages.h"
#include "forms/pagereader.h"
#include "forms/review.h"
#include "testserver.h"
#include "workspace.h"

namespace {

struct PageFile {
    QString name;
    QByteArray contentType; // as the server sends it
    QByteArray body;
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every add page of the form reader's fixtures, with the Content-Type its .expect names.
QList<PageFile> pageFixtures() {
    QList<PageFile> pages;
    const QDir dir(QStringLiteral(TEST_PAGES_DIR));
    for (const QString& file : dir.entryList({"*.html"}, QDir::Files, QDir::Name)) {
        PageFile page{file.chopped(5), "text/html", readFile(dir.filePath(file))};
        const QByteArray expect = readFile(dir.filePath(page.name + ".expect"));
        for (const QByteArray& line : expect.split('\n'))
            if (line.startsWith("content-type=") && line.size() > 13)
                page.contentType = line.mid(13);
        pages.append(page);
    }
    return pages;
}

// Read Form on the page as served at `address`, for a new engine whose editor holds only its
// name and add page: the reader's pick of the page's forms, proposed, and the review's
// proposals taken as they are ticked when it opens.
EngineDefinition readForm(const PageFile& page, const QUrl& address) {
    EngineDefinition editor;
    editor.name = page.name.toLatin1();
    editor.addUrl = address.toEncoded();
    const PageReading reading = readPage(page.body, page.contentType, address);
    EXPECT_GE(reading.chosen, 0) << page.name.toStdString() << ": no form that adds sites";
    if (reading.chosen < 0) return editor;
    const FormProposal proposal = proposeDefinition(reading.forms[reading.chosen]);
    return acceptedReview(reading.forms[reading.chosen], proposal, false, editor);
}

// A local server answering each path with the page set for it, which a test may swap.
class PageServer {
  public:
    void serve(const QString& path, const PageFile& page) {
        std::lock_guard lock(mutex_);
        pages_[path.toStdString()] = page;
    }
    void start() {
        server_.onGet(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            const auto page = pages_.find(request.path);
            if (page == pages_.end()) {
                response.status = 404;
                return;
            }
            response.set_content(page->second.body.toStdString(),
                                 page->second.contentType.toStdString());
        });
        server_.start();
    }
    QUrl url(const QString& path) const { return server_.url(path); }

  private:
    TestServer server_;
    std::mutex mutex_;
    std::map<std::string, PageFile> pages_;
};

// Check All Engines over the workspace's catalogue, to its end; each engine's row by name.
QMap<QByteArray, EngineCheckRow> checkAll(const Workspace& workspace) {
    EngineCheck check;
    QMap<QByteArray, EngineCheckRow> rows;
    QObject::connect(&check, &EngineCheck::checked,
                     [&](const EngineCheckRow& row) { rows.insert(row.engine, row); });
    QSignalSpy finished(&check, &EngineCheck::finished);
    EXPECT_EQ(check.start(workspace.path()), std::nullopt);
    EXPECT_TRUE(finished.wait(60000));
    return rows;
}

// Saves the engine as Save Engine does and reads it back: the file must hold all of it.
void saveAndLoad(const Workspace& workspace, const EngineDefinition& engine) {
    CheckPages::save(workspace.path(), engine);
    EngineDefinition loaded;
    ASSERT_EQ(readEngineDefinition(definitionPath(workspace.path(), engine.name), loaded),
              std::nullopt);
    EXPECT_EQ(loaded, engine) << engine.name.constData();
}

TEST(ReadThenCheck, EveryPageFixtureIsOkForTheDefinitionReadFromIt) {
    const QList<PageFile> pages = pageFixtures();
    ASSERT_GE(pages.size(), 20);
    PageServer server;
    server.start();
    Workspace workspace;
    QMap<QByteArray, EngineDefinition> engines;
    for (const PageFile& page : pages) {
        // Each page in a folder of its own, so that relative actions stay apart.
        const QString path = QStringLiteral("/%1/add").arg(page.name);
        server.serve(path, page);
        const EngineDefinition engine = readForm(page, server.url(path));
        saveAndLoad(workspace, engine);
        engines.insert(engine.name, engine);
    }

    const QMap<QByteArray, EngineCheckRow> rows = checkAll(workspace);
    ASSERT_EQ(rows.size(), pages.size());
    int knownCaptchas = 0;
    for (const EngineCheckRow& row : rows) {
        const bool captcha = engines[row.engine].options.captcha;
        EXPECT_EQ(verdictText(row.verdict).toStdString(), "OK")
            << row.engine.constData() << ": " << row.details.toStdString();
        // A CAPTCHA known when the form was read is a note, and only then.
        EXPECT_EQ(row.details.startsWith(QStringLiteral("Known CAPTCHA: ")), captcha)
            << row.engine.constData() << ": " << row.details.toStdString();
        if (!captcha) EXPECT_EQ(row.details.toStdString(), "") << row.engine.constData();
        knownCaptchas += captcha;
    }
    EXPECT_GE(knownCaptchas, 2); // the CAPTCHA pages are among the fixtures
}

// A page of the fixtures changed after its definition was read.
struct Drift {
    const char* name;
    const char* page; // the fixture
    const char* from; // its text replaced...
    const char* to;   // ...by this
    QString details;  // what the check says; "SERVER" stands for the server's address
};

void PrintTo(const Drift& drift, std::ostream* out) {
    *out << drift.name;
}

class PageDrift : public ::testing::TestWithParam<Drift> {};

TEST_P(PageDrift, GivesChangedWithWhatChanged) {
    const Drift& drift = GetParam();
    PageFile page;
    for (const PageFile& fixture : pageFixtures())
        if (fixture.name == QLatin1StringView(drift.page)) page = fixture;
    ASSERT_FALSE(page.body.isEmpty()) << drift.page;
    ASSERT_TRUE(page.body.contains(drift.from)) << drift.from;

    PageServer server;
    Workspace workspace;
    server.start();
    const QString path = QStringLiteral("/site/add");
    const EngineDefinition engine = readForm(page, server.url(path));
    saveAndLoad(workspace, engine);
    page.body.replace(drift.from, drift.to);
    server.serve(path, page);

    const EngineCheckRow row = checkAll(workspace).value(engine.name);
    EXPECT_EQ(verdictText(row.verdict).toStdString(), "Changed");
    QString details = drift.details;
    details.replace(QStringLiteral("SERVER"), server.url("/").toString().chopped(1));
    EXPECT_EQ(row.details.toStdString(), details.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Drifts, PageDrift,
    ::testing::Values(
        Drift{"renamed field", "rails-listing", R"(name="listing[title]")",
              R"(name="listing[name]")", "Missing fields: listing[title]"},
        Drift{"new required field", "rails-listing", R"(<div class="actions">)",
              R"(<input name="listing[reciprocal]" required><div class="actions">)",
              "New required fields: listing[reciprocal]"},
        Drift{"new required box", "rails-listing", R"(<div class="actions">)",
              R"(<input type="checkbox" name="terms" required><div class="actions">)",
              "New required fields: terms"},
        Drift{"new CAPTCHA", "rails-listing", R"(<div class="actions">)",
              R"(<div class="g-recaptcha" data-sitekey="k"></div><div class="actions">)",
              "CAPTCHA: g-recaptcha"},
        Drift{"changed action", "rails-listing", R"(action="/listings")",
              R"(action="/listings/create")",
              "Action: SERVER/listings \u2192 SERVER/listings/create"},
        Drift{"changed method", "rails-listing", R"(method="post")", R"(method="get")",
              "Method: POST \u2192 GET"},
        Drift{"changed by the submit button", "rails-listing",
              R"(<input type="submit" name="commit")",
              R"(<input type="submit" formmethod="get" name="commit")", "Method: POST \u2192 GET"}),
    [](const ::testing::TestParamInfo<Drift>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

} // namespace
