// The sample workspace as a newcomer meets it: its sites and its "Demo Directory" engine,
// tested through the editor against the demo engine itself.
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QAction>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <mutex>
#include <thread>

#include "demoserver.h"
#include "enginefixture.h"
#include "shell/checkall/checkallwindow.h"
#include "shell/testview/replyviewer.h"
#include "shell/statusled.h"

namespace {

class DemoWorkspaceTest : public EngineCommandTest {
  protected:
    void SetUp() override {
        engine_ = std::make_unique<DemoServer>();
        ASSERT_GT(engine_->port(), 0);
        // The sample engines name the demo engine's usual port: this test's engine has its own.
        const QByteArray usual = "http://127.0.0.1:8642/";
        const QByteArray ours = engine_->url("/").toUtf8();
        const QDir sample(EXAMPLES_DIR "/workspace");
        QDirIterator files(sample.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            workspace.write(sample.relativeFilePath(path), file.readAll().replace(usual, ours));
        }
        EngineCommandTest::SetUp();
    }

    void TearDown() override {
        // The window first: its closed connections let the engine stop at once.
        EngineCommandTest::TearDown();
        engine_.reset();
    }

    // Loads the sample engine and points it at this test's demo engine.
    void loadDemoDirectory() {
        loadByName("Demo Directory");
        ASSERT_EQ(engineLabel(), "Demo Directory");
        setText("aeaction", engine_->url("/submit"));
    }

    // Types the site into the site box and tests; the reply page once the test is over.
    QString testWith(const QString& site) {
        pages()->setCurrentIndex(3);
        auto* siteBox = control<QComboBox>("ComboBox1");
        siteBox->lineEdit()->clear();
        // Key by key, as a user types; keyClicks() only knows ASCII.
        for (const QChar character : site)
            QTest::sendKeyEvent(QTest::Click, siteBox->lineEdit(), Qt::Key_unknown,
                                QString(character), Qt::NoModifier);
        control<QToolButton>("btn1")->click();
        auto* led = control<StatusLed>("Led");
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return led->state() != StatusLed::State::Sending; }, 20000));
        return control<ReplyViewer>("viewer")->toPlainText();
    }

    std::vector<std::string> log() { return engine_->log(); }

    std::unique_ptr<DemoServer> engine_;
};

TEST_F(DemoWorkspaceTest, SiteBoxOffersTheSampleSitesInFileOrder) {
    showWindow();
    auto* siteBox = control<QComboBox>("ComboBox1");
    QStringList names;
    for (int item = 0; item < siteBox->count(); ++item)
        names.append(siteBox->itemText(item));
    EXPECT_EQ(names, (QStringList{"Café Lumière", "Fish & Chips Shop", "Harbour Kayaks"}));
}

TEST_F(DemoWorkspaceTest, TestOfTheDemoDirectoryShowsEveryFieldItReceived) {
    showWindow();
    loadDemoDirectory();
    const QString page = testWith("Café Lumière");

    EXPECT_TRUE(page.contains("received 12 fields by POST")) << page.toStdString();
    for (const char* shown :
         {"site_url", "http://www.cafe-lumiere.example/", "site_title",
          "Café Lumière – Parisian bakery and tea room", "section", "Consumer/Food and Beverage",
          "contact", "Amélie Dupré", "keywords", "bakery, café, croissants, tea room", "source",
          "engine builder", "respond", "list"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(shown))) << shown;
    EXPECT_EQ(messages.texts(), QStringList{"Make sure you have an internet connection "
                                            "established and then hit OK"});
    EXPECT_EQ(control<StatusLed>("Led")->state(), StatusLed::State::Off);
}

TEST_F(DemoWorkspaceTest, TheGuardedEngineOpensItsAddPageFirstAndIsAccepted) {
    showWindow();
    loadByName("Demo Guarded");
    ASSERT_EQ(engineLabel(), "Demo Guarded");
    setText("aeurl", engine_->url("/guarded/add"));
    setText("aeaction", engine_->url("/guarded/submit"));
    const QString page = testWith("Café Lumière");

    EXPECT_TRUE(page.contains("Thank you!")) << page.toStdString();
    EXPECT_TRUE(page.contains(QString::fromUtf8("Café Lumière – Parisian bakery and tea room")))
        << "sent in the form's UTF-8";
    EXPECT_FALSE(page.contains("filled in by each test")) << "the token came from the page";
    EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join('|').toStdString();
    const auto lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "GET /guarded/add 200"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "POST /guarded/submit 200"), lines.end());
}

TEST_F(DemoWorkspaceTest, FullSiteAddressIsResolvedThroughTheSampleMap) {
    showWindow();
    loadDemoDirectory();
    const QString page = testWith("http://www.fishandchips.example/");
    EXPECT_TRUE(page.contains("Fish & Chips – the seaside takeaway")) << page.toStdString();
    EXPECT_TRUE(page.contains("Walker & Sons Ltd")) << page.toStdString();
}

TEST_F(DemoWorkspaceTest, RedirectAskedForByAnExtraFieldPassesSilently) {
    showWindow();
    loadDemoDirectory();
    setExtraFields({"respond,redirect"});
    const QString page = testWith("Harbour Kayaks");
    EXPECT_TRUE(page.contains("Your site was added")) << page.toStdString();
    EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join('|').toStdString();
    // The demo engine logs the request, never a field's value.
    const auto lines = log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "POST /submit 302");
}

// Both sample engines fit the demo engine's pages as they are.
TEST_F(DemoWorkspaceTest, CheckAllEnginesFindsBothSampleEnginesOk) {
    showWindow();
    control<QAction>("actionCheckAllEngines")->trigger();
    auto* check = window().findChild<CheckAllWindow*>("CheckAllWindow");
    ASSERT_NE(check, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(check->status->text(), QString("Done: 2 engines checked"), 10000);
    check->table->sortByColumn(CheckAllWindow::EngineColumn, Qt::AscendingOrder);
    for (int row = 0; row < 2; ++row) {
        const QString engine = check->table->item(row, CheckAllWindow::EngineColumn)->text();
        EXPECT_EQ(engine, row == 0 ? "Demo Directory" : "Demo Guarded");
        EXPECT_EQ(check->table->item(row, CheckAllWindow::VerdictColumn)->text(), "OK")
            << engine.toStdString() << ": "
            << check->table->item(row, CheckAllWindow::DetailsColumn)->text().toStdString();
    }
    check->close();
}

// A second demo engine on a port in use is refused, where sharing it would split the
// requests (and the guarded page's sessions) between the two.
TEST(DemoEnginePort, APortInUseIsRefusedWithAClearReason) {
    httplib::Server first;
    demo::setUpDemoEngine(first, [](const std::string&) {});
    int port = 0;
    for (int candidate = 20000 + QCoreApplication::applicationPid() % 20000; port == 0;
         ++candidate)
        if (demo::bindExclusively(first, candidate).empty()) port = candidate;
    std::thread serving([&first] { first.listen_after_bind(); });
    while (!first.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    httplib::Server second;
    demo::setUpDemoEngine(second, [](const std::string&) {});
    const std::string refusal = demo::bindExclusively(second, port);
    EXPECT_EQ(refusal, "cannot listen on 127.0.0.1:" + std::to_string(port) +
                           ": the port is in use (is another demo engine running?). Stop that "
                           "program, or choose another port with --port.");
    // Whatever bound first still gets every request.
    httplib::Client client("127.0.0.1", port);
    for (int i = 0; i < 4; ++i) {
        const auto reply = client.Get("/");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
    }
    first.stop();
    serving.join();
}

} // namespace
