// engbldr-cli read-form: the review's proposal for an add page, and the engine saved from it
// exactly as the review makes it when its defaults are kept.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "clirun.h"
#include "engines/lengine.h"
#include "engines/saveengine.h"
#include "forms/pagereader.h"
#include "shell/readform/readformdialog.h"
#include "tempfiles.h"
#include "testserver.h"

namespace {

// Serves the fixture pages from a local server, has read-form save an engine from each, and
// compares it with what ReadFormDialog gives when nothing in it is changed. pageFixture supplies
// the bytes both to the server and to readPage, so the two sides read the same page; a file that
// cannot be opened gives an empty one. The second test uses a page of its own to pin down the JSON
// and text output, the refusals and the replacing of an engine.
QByteArray pageFixture(const QString& name) {
    QFile file(QStringLiteral(TEST_PAGES_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CliReadFormTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    TestServer server;
};

TEST_F(CliReadFormTest, SavesWhatTheReviewMakesOfEveryPageFixture) {
    const QStringList pages =
        QDir(QStringLiteral(TEST_PAGES_DIR)).entryList({"*.html"}, QDir::Files, QDir::Name);
    // A wrong folder gives an empty list, and the loops below would then pass without testing
    // anything.
    ASSERT_GE(pages.size(), 20);
    for (const QString& page : pages) {
        const QByteArray body = pageFixture(page);
        server.onGet("/" + page.toStdString(),
                     [body](const httplib::Request&, httplib::Response& response) {
                         response.set_header("Set-Cookie", "session=1");
                         response.set_content(body.toStdString(), "text/html");
                     });
    }
    server.start();
    int compared = 0;
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        const QUrl address = server.url("/" + page);
        // The number goes up only when an engine was saved, so a name is used again only after a
        // page that saved nothing. Saving over an existing engine without --replace would be
        // refused.
        const QByteArray name = "Engine" + QByteArray::number(compared);
        const CliResult saved =
            runCli({"read-form", address.toString(), "--save", QString::fromLatin1(name),
                    "--format", "json", "--workspace", dir.path()});
        // The address is needed as well as the bytes, since relative actions are resolved against
        // it.
        const PageReading reading = readPage(pageFixture(page), "text/html", address);
        if (reading.forms.isEmpty()) {
            EXPECT_EQ(saved.exitCode, 1);
            EXPECT_EQ(saved.err,
                      "engbldr-cli: Read Form found no form on " + address.toEncoded() + ".\n");
            continue;
        }
        ASSERT_EQ(saved.exitCode, 0) << ::testing::PrintToString(saved);
        EXPECT_EQ(saved.json()["saved"].toString(), QString::fromLatin1(name));
        // The output counts forms from 1 and the reader from 0. When the reader picks none, the
        // first form is proposed: a choice of -1 gives 1, and a choice of 1 gives 2.
        EXPECT_EQ(saved.json()["proposal"].toObject()["form"].toInt(),
                  (reading.chosen >= 0 ? reading.chosen : 0) + 1);

        // The review, opened on an editor that holds the name and the address, accepted as
        // it stands.
        EngineDefinition editor;
        editor.name = name;
        editor.addUrl = address.toEncoded();
        editor.method = "POST";
        const ReadFormDialog review(reading, true, editor);
        const EngineLoad loaded = loadEngine(dir.path(), name);
        // The engine is dereferenced below, so the test has to stop here if it did not load.
        ASSERT_TRUE(loaded.engine) << loaded.error.toStdString();
        EngineDefinition expected = review.result();
        // What the file gives back for what the review puts in the editor.
        QTemporaryDir again;
        // saveEngine returns something only on failure. Saving and loading the expected engine too
        // means that whatever the file format changes is changed on both sides, and the separate
        // folder keeps the command's own file out of it.
        ASSERT_FALSE(saveEngine(again.path(), expected));
        EXPECT_EQ(*loaded.engine, *loadEngine(again.path(), name).engine);
        ++compared;
    }
    // Pages without a form leave the loop early, so this makes sure that enough of them were
    // really compared.
    EXPECT_GE(compared, 20);
}

TEST_F(CliReadFormTest, PrintsTheProposalAndRefusesToReplaceAnEngineUnasked) {
    // The search form comes first so that choosing the add form takes more than taking the first
    // one. Five inputs fill standard fields: url, title, description, email and cat. The hidden
    // token becomes an extra field.
    const QByteArray page = R"(<html><head><meta charset="utf-8"></head><body>
<form action="/search" method="get"><input name="q"></form>
<form id="add" action="/add.cgi" method="post">
<input name="url"><input name="title"><textarea name="description"></textarea>
<input name="email"><select name="cat"><option value="7">Arts</option></select>
<input type="hidden" name="token" value="abc">
<input type="submit" name="go" value="Add site"></form></body></html>)";
    server.onGet("/add", [page](const httplib::Request&, httplib::Response& response) {
        response.set_content(page.toStdString(), "text/html");
    });
    server.onGet("/nothing", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<p>no form here</p>", "text/html");
    });
    server.start();
    const QString address = server.url("/add").toString();

    // Reading needs no workspace: none is looked at.
    const CliResult json =
        runCli({"read-form", address, "--format", "json", "--workspace", "/no/such/folder"});
    ASSERT_EQ(json.exitCode, 0) << ::testing::PrintToString(json);
    const QJsonObject read = json.json();
    EXPECT_EQ(read["address"].toString(), address);
    // Form 2 here is the element at index 1 of the array.
    EXPECT_EQ(read["chosen"].toInt(), 2);
    EXPECT_EQ(read["forms"].toArray().size(), 2);
    EXPECT_EQ(read["forms"].toArray()[1].toObject()["action"].toString(),
              server.url("/add.cgi").toString());
    // Without --save the key is still written, as null; a key left out would read as undefined and
    // not compare equal.
    EXPECT_EQ(read["saved"], QJsonValue());
    const QJsonObject proposal = read["proposal"].toObject();
    EXPECT_EQ(proposal["method"].toString(), "POST");
    EXPECT_EQ(proposal["fields"].toObject()["URL"].toString(), "url");
    EXPECT_EQ(proposal["fields"].toObject()["EMAIL"].toString(), "email");
    EXPECT_TRUE(proposal["extraFields"].toArray().contains(
        QJsonObject{{"name", "token"}, {"value", "abc"}, {"storable", true}}));

    const CliResult text = runCli({"read-form", address});
    EXPECT_EQ(text.exitCode, 0);
    for (const QString& line :
         {"*  Form 2 \"add\": POST " + server.url("/add.cgi").toString() + " (5 standard fields)",
          QStringLiteral("  URL          url"), QStringLiteral("  token,abc")})
        EXPECT_TRUE(text.text().contains(line)) << line.toStdString() << "\n"
                                                << text.out.constData();

    // --save refuses an engine that exists before the page is read, and changes nothing.
    const QString base = dir.path();
    ASSERT_EQ(runCli({"read-form", address, "--save", "Mine"}, base).exitCode, 0);
    const QByteArray before = readBytes(base + "/data/Mine.tnx");
    // The added line marks the file: a rewrite with the same settings could otherwise give the
    // same bytes and go unnoticed.
    writeBytes(base + "/data/Mine.tnx", before + "\r\n; kept\r\n");
    // Taken just before the refused run, so that an equal count afterwards shows the page was not
    // fetched.
    const std::size_t requests = server.requestCount();
    const CliResult refused = runCli({"read-form", address, "--save", "Mine"}, base);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, "engbldr-cli: the engine 'Mine' exists; add --replace to replace it\n"
                           "Try 'engbldr-cli read-form --help'.\n");
    EXPECT_EQ(server.requestCount(), requests);
    EXPECT_EQ(readBytes(base + "/data/Mine.tnx"), before + "\r\n; kept\r\n");
    // Replacing saves as Save Engine saves over an engine: every key written anew.
    const EngineDefinition first = *loadEngine(base, "Mine").engine;
    // Both values are put there to be overwritten: the page's form uses POST, so a GET left in the
    // file would make the engine differ from the first one saved.
    writeBytes(base + "/data/Mine.tnx", "[SITE]\r\nMETHOD=GET\r\n[Session]\r\nOpenAddPage=0\r\n");
    EXPECT_EQ(runCli({"read-form", address, "--save", "Mine", "--replace"}, base).exitCode, 0);
    EXPECT_EQ(*loadEngine(base, "Mine").engine, first);
    // Replacing adds no second line to the catalogue.
    EXPECT_EQ(readBytes(base + "/data/custeng.tnx"), "Mine\r\n");
    // A slash would make the name a path into another folder, so it is refused as a wrong command
    // line, with 2.
    EXPECT_EQ(runCli({"read-form", address, "--save", "a/b"}, base).exitCode, 2);

    const CliResult none = runCli({"read-form", server.url("/nothing").toString()});
    EXPECT_EQ(none.exitCode, 1);
    // No handler answers this path, so the server gives 404. A page that cannot be read and a page
    // without a form both end with 1, while a refused command line ends with 2.
    const CliResult gone = runCli({"read-form", server.url("/gone").toString()});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_EQ(gone.err, "engbldr-cli: Read Form could not read " + server.url("/gone").toEncoded() +
                            ": 151: 404 Not Found\n");
}

} // namespace
