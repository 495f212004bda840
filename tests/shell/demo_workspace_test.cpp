// The sample workspace as a newcomer meets it: its sites and its "Demo Directory" engine,
// tested through the editor against the demo engine itself.
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <mutex>
#include <thread>

#include "demoserver.h"
#include "enginefixture.h"
#include "shell/testview/replyviewer.h"
#include "shell/statusled.h"

namespace {

class DemoWorkspaceTest : public EngineCommandTest {
  protected:
    void SetUp() override {
        const QDir sample(EXAMPLES_DIR "/workspace");
        QDirIterator files(sample.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            workspace.write(sample.relativeFilePath(path), file.readAll());
        }
        EngineCommandTest::SetUp();
        engine_ = std::make_unique<DemoServer>();
        ASSERT_GT(engine_->port(), 0);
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

} // namespace
