// Read Form against a real browser: headless Chromium submits each rule page and each add
// page fixture, its own scripts blocked and a submit script of the test's own run, to a
// local server that records the request. The definition Read Form proposes, saved and
// formed into a request as Test Engine forms it, must send the same bytes for every field a
// user does not type.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "engines/enginefile.h"
#include "files/cp1252.h"
#include "forms/pagereader.h"
#include "forms/submitform.h"
#include "net/addresses.h"
#include "rulepages.h"
#include "testrun/formencode.h"
#include "testrun/testrequest.h"
#include "testserver.h"

namespace {

const char* const Chromium = "/usr/bin/chromium";
const char* const Nonce = "b7f3c1d2e4a5";
const char* const LonePercentPage = "ActionParsedAsABrowserParsesIt";

struct Page {
    std::string name;
    QUrl url;
    QByteArray html;
    QByteArray contentType;
};

// One page and what the test learnt of it.
struct Case {
    Page page;
    PageReading reading;
    FormProposal proposal;
    int form = -1;
    int submitter = -1;
    bool served = false;
    bool answered = false;
    RecordedRequest request;
    bool multipart = false;
    QList<FormField> multipartFields; // by name: the server reads the parts into a map
    bool scheme443 = false;           // the request reached the https server
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<Page> pages() {
    std::vector<Page> all;
    for (const RulePage& rule : RulePages)
        all.push_back({rule.name, QUrl(RulePageUrl), rule.html, rule.contentType});
    const QDir dir(TEST_PAGES_DIR);
    for (const QString& file : dir.entryList({"*.expect"}, QDir::Files, QDir::Name)) {
        const QString base = dir.filePath(QFileInfo(file).completeBaseName());
        Page page{
            QFileInfo(file).completeBaseName().toStdString(), {}, readFile(base + ".html"), {}};
        for (const QByteArray& line : readFile(base + ".expect").split('\n')) {
            if (line.startsWith("page=")) page.url = QUrl(QString::fromUtf8(line.mid(5)));
            if (line.startsWith("content-type=")) page.contentType = line.mid(13);
        }
        all.push_back(page);
    }
    return all;
}

// The page with the test's submit script at its end: it presses the button Read Form chose
// in the form Read Form chose, found by their places among the page's forms and the form's
// controls. It ticks the boxes and radio groups the form requires, as a user must before the
// browser sends it, and turns the browser's other checks of required fields off.
QByteArray withSubmitScript(const Case& c, const QString& failUrl) {
    const QByteArray script =
        QStringLiteral(
            "<script nonce=\"%1\">document.addEventListener('DOMContentLoaded', function () {"
            "try { var f = document.forms[%2];"
            "var owned = Array.prototype.filter.call(document.querySelectorAll("
            "'input,select,textarea,button'), function (e) { return e.form === f; });"
            "var s = %3 >= 0 ? owned[%3] : null;"
            "var off = function (e) { return e.matches(':disabled'); };"
            "owned.forEach(function (e) { if (off(e)) return;"
            "if (e.type === 'checkbox') { if (e.required) e.checked = true; return; }"
            "if (e.type !== 'radio') return;"
            "var group = owned.filter(function (o) { return o.type === 'radio' && o.name === e.name; });"
            "if (group.some(function (o) { return o.checked && !off(o); })) return;"
            "if (group.some(function (o) { return o.required && !off(o); })) e.checked = true; });"
            "f.noValidate = true; f.removeAttribute('target');"
            "if (s) { s.removeAttribute('formtarget'); f.requestSubmit(s); } else "
            "f.requestSubmit();"
            "setTimeout(function () { location.href = '%4?nothing'; }, 4000);"
            "} catch (e) { location.href = '%4?' + encodeURIComponent(String(e)); } });</script>")
            .arg(QLatin1StringView(Nonce))
            .arg(c.form)
            .arg(c.submitter)
            .arg(failUrl)
            .toUtf8();
    return c.page.html + script;
}

// Name and value bytes of each pair a request carries, each encoded as a form encodes it.
QList<FormField> pairsOf(const QByteArray& encoded) {
    QList<FormField> pairs;
    for (const QByteArray& pair : encoded.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype eq = pair.indexOf('=');
        auto decode = [](QByteArray text) {
            return QByteArray::fromPercentEncoding(text.replace('+', ' '));
        };
        pairs.append({decode(pair.left(eq)), eq < 0 ? QByteArray() : decode(pair.mid(eq + 1))});
    }
    return pairs;
}

QList<FormField> browserPairs(const RecordedRequest& r) {
    if (r.method == "POST") return pairsOf(QByteArray::fromStdString(r.body));
    const QByteArray target = QByteArray::fromStdString(r.target);
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QList<FormField>() : pairsOf(target.mid(q + 1));
}

// The names a user types into (the standard fields) and those the definition leaves out,
// in the bytes the form's charset gives them.
QSet<QByteArray> namesNotCompared(const Case& c) {
    QSet<QByteArray> names;
    QStringEncoder encoder(c.proposal.charset.toLatin1().constData());
    auto add = [&](const QString& name) {
        if (!name.isEmpty()) names.insert(encoder.encode(name));
    };
    for (const QString& field : c.proposal.fields)
        add(field);
    for (const ProposedExtra& extra : c.proposal.extras)
        if (!extra.leftOut.isEmpty()) add(extra.name);
    for (const FormControl& control : c.reading.forms[c.form].controls)
        if (control.type == u"file") add(control.name);
    return names;
}

std::string shown(const QList<FormField>& pairs) {
    std::string text;
    for (const FormField& f : pairs)
        text += formEncode(f.name).toStdString() + "=" + formEncode(f.value).toStdString() + "\n";
    return text;
}

// Saves the proposal as the review takes it whole, and forms Test Engine's request.
// The path and query of the request Test Engine sends to `action`.
std::string wireTarget(const QString& action) {
    const QByteArray wire = wireAddress(action);
    qsizetype start = wire.indexOf("://") + 3;
    while (start < wire.size() && wire[start] != '/' && wire[start] != '?')
        ++start;
    QByteArray target = wire.mid(start);
    if (!target.startsWith('/')) target.prepend('/');
    return target.toStdString();
}

TestPlan testEngineRequest(const Case& c, const QString& baseDir) {
    EngineDefinition engine;
    engine.name = "browser-diff";
    engine.addUrl = toCp1252Lossy(c.page.url.toString());
    engine.method = c.proposal.method.toLatin1();
    engine.action = toCp1252Lossy(c.proposal.action);
    for (int f = 0; f < StandardFieldCount; ++f)
        engine.fields[f] = toCp1252Lossy(c.proposal.fields[f]);
    for (const ProposedExtra& extra : c.proposal.extras)
        if (extra.fitsCp1252) engine.extraFields.append(*toCp1252(extra.name + u',' + extra.value));
    engine.options.charset = c.proposal.charset.toLatin1();
    QDir().mkpath(dataDirectory(baseDir));
    EXPECT_FALSE(writeEngineDefinition(definitionPath(baseDir, engine.name), engine));
    Tform1 record;
    record.url = "http://listed.example/";
    return planTestRequest(baseDir, "browser-diff", record, engine.method,
                           fromCp1252(engine.action));
}

// The browser connects to each new host ahead of need and leaves many of those connections
// unused. The test's servers must still answer the next request at once: one that waits
// outlasts the submit script's fallback, and the browser leaves the page it was sent to.
TEST(BrowserDifference, ServersAnswerBesideUnusedConnections) {
    TestServer server;
    server.start();
    std::vector<std::unique_ptr<QTcpSocket>> unused; // more than a thread for each core
    for (unsigned i = 0; i < std::thread::hardware_concurrency() + 8; ++i) {
        unused.push_back(std::make_unique<QTcpSocket>());
        unused.back()->connectToHost(QHostAddress::LocalHost, quint16(server.port()));
        ASSERT_TRUE(unused.back()->waitForConnected(5000));
    }
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write("GET /add.php HTTP/1.1\r\nHost: dir.example\r\n\r\n");
    ASSERT_TRUE(client.waitForReadyRead(3000)); // an unused connection may hold a thread 5 s
    EXPECT_TRUE(client.readAll().startsWith("HTTP/1.1 404"));
}

TEST(BrowserDifference, ProposalsSendWhatChromiumSends) {
    if (!QFileInfo(Chromium).isExecutable())
        GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it)";

    std::vector<Case> cases;
    for (Page& page : pages()) {
        Case c;
        c.page = std::move(page);
        c.reading = readPage(c.page.html, c.page.contentType, c.page.url);
        c.form = c.reading.chosen;
        if (c.form < 0) continue; // no form to compare
        c.proposal = proposeDefinition(c.reading.forms[c.form]);
        c.submitter = chooseSubmitter(c.reading.forms[c.form]);
        cases.push_back(std::move(c));
    }
    ASSERT_GE(cases.size(), std::size(RulePages));

    TestServer http(TestServer::Scheme::Http);
    TestServer https(TestServer::Scheme::Https);
    std::mutex mutex;
    size_t current = 0;
    std::atomic<bool> done = false;
    std::string log; // every request, for a run that stalls
    auto nextAddress = [&]() -> std::string {
        return current < cases.size() ? cases[current].page.url.toString().toStdString()
                                      : "http://done.example/";
    };
    auto handler = [&](bool secure) {
        return [&, secure](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            log += request.method + " " + request.get_header_value("Host") + request.target + "\n";
            // Rule pages share an address: the browser must fetch each anew.
            response.set_header("Cache-Control", "no-store");
            // The browser's own services are no page's business.
            const std::string host = request.get_header_value("Host");
            if (host.find("google") != std::string::npos ||
                host.find("gvt1") != std::string::npos) {
                response.status = 404;
                return;
            }
            if (request.path == "/favicon.ico" || current >= cases.size()) {
                if (current >= cases.size()) done = true;
                response.status = 404;
                return;
            }
            Case& c = cases[current];
            const std::string pagePath = c.page.url
                                             .toString(QUrl::RemoveScheme | QUrl::RemoveAuthority |
                                                       QUrl::RemoveFragment | QUrl::FullyEncoded)
                                             .toStdString();
            if (!c.served && request.target == pagePath) {
                c.served = true;
                const QByteArray html = withSubmitScript(c, "/__submit-failed");
                response.set_header("Content-Security-Policy",
                                    std::string("default-src 'none'; script-src 'nonce-") + Nonce +
                                        "'; style-src 'unsafe-inline'");
                response.set_content(html.toStdString(), c.page.contentType.isEmpty()
                                                             ? "text/html"
                                                             : c.page.contentType.toStdString());
                return;
            }
            if (!c.served) {
                response.status = 404;
                return;
            }
            c.answered = true;
            c.scheme443 = secure;
            c.request = {request.method, request.target, request.headers, request.body};
            c.multipart = request.is_multipart_form_data();
            for (const auto& [name, part] : request.files)
                if (part.content_type.empty()) // a file input has a type of its own
                    c.multipartFields.append(
                        {QByteArray::fromStdString(name), QByteArray::fromStdString(part.content)});
            ++current;
            response.status = 303;
            response.set_header("Location", nextAddress());
        };
    };
    http.onGet(".*", handler(false));
    http.onPost(".*", handler(false));
    https.onGet(".*", handler(true));
    https.onPost(".*", handler(true));
    http.start();
    https.start();

    QTemporaryDir profile;
    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start(Chromium,
                  {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                   "--user-data-dir=" + profile.path(), "--ignore-certificate-errors",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--disable-default-apps", "--no-default-browser-check",
                   "--disable-features=AutofillServerCommunication,OptimizationHints,Translate",
                   QStringLiteral("--host-resolver-rules=MAP *:443 127.0.0.1:%1, MAP * "
                                  "127.0.0.1:%2")
                       .arg(https.port())
                       .arg(http.port()),
                   QString::fromStdString(nextAddress())});
    ASSERT_TRUE(browser.waitForStarted());
    // The browser moves on from each page within seconds: one that stalls has failed.
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    size_t seen = 0;
    while (!done && sinceProgress.elapsed() < 30000 && browser.state() == QProcess::Running) {
        QThread::msleep(50);
        std::lock_guard lock(mutex);
        if (current != seen) {
            seen = current;
            sinceProgress.restart();
        }
    }
    browser.kill();
    browser.waitForFinished();
    ASSERT_TRUE(done) << "the browser stopped at page " << current << " of " << cases.size() << " ("
                      << (current < cases.size() ? cases[current].page.name : "") << ", "
                      << (current < cases.size() && cases[current].served ? "served" : "not served")
                      << ")\n"
                      << log << browser.readAll().right(3000).toStdString();

    QTemporaryDir base;
    for (Case& c : cases) {
        SCOPED_TRACE(c.page.name);
        ASSERT_TRUE(c.answered);
        const RecordedRequest& sent = c.request;
        const TestPlan plan = testEngineRequest(c, base.path());
        ASSERT_EQ(plan.step, TestPlan::Step::Send);
        EXPECT_EQ(sent.method, plan.method == HttpClient::Method::Post ? "POST" : "GET");
        EXPECT_EQ(c.scheme443, plan.url.scheme() == u"https");
        EXPECT_EQ(sent.header("Host"), plan.url.authority().toStdString());
        // Test Engine's request line: the action as typed, a GET's fields in place of its
        // query.
        const std::string programTarget = wireTarget(fromCp1252(toCp1252Lossy(c.proposal.action)));
        if (c.page.name == LonePercentPage)
            EXPECT_EQ(c.proposal.action.toStdString(),
                      "http://" + sent.header("Host") + sent.target);
        if (sent.method == "POST")
            EXPECT_EQ(sent.target, programTarget);
        else
            EXPECT_EQ(sent.target.substr(0, sent.target.find('?')),
                      programTarget.substr(0, programTarget.find('?')));

        const QSet<QByteArray> skipped = namesNotCompared(c);
        QList<FormField> browserSent = c.multipart ? c.multipartFields : browserPairs(sent);
        QList<FormField> programSent = pairsOf(plan.method == HttpClient::Method::Post
                                                   ? plan.body
                                                   : plan.url.query(QUrl::FullyEncoded).toLatin1());
        auto typed = [&](const FormField& f) { return skipped.contains(f.name); };
        browserSent.removeIf(typed);
        programSent.removeIf(typed);
        if (c.multipart)
            std::stable_sort(
                programSent.begin(), programSent.end(),
                [](const FormField& a, const FormField& b) { return a.name < b.name; });
        EXPECT_EQ(shown(programSent), shown(browserSent));
    }
}

} // namespace
