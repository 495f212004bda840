/*
 * Drives a test run through the editor window with simulated clicks and keys. From SetUp() on,
 * each message box is answered yes and noted together with the reply pane and the light, so a test
 * can check what stood behind it. openTestPage() comes before the other helpers unless the test
 * makes the window itself, as they reach into it.
 */
#include "testrunfixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "net/httpclient.h"
#include "shell/messages.h"
#include "shell/testview/replyviewer.h"
#include "testrun/enginetest.h"

namespace {
constexpr int CreateTestPageIndex = 3;
// Generous: a slow machine must not fail a test that would pass.
constexpr int WaitMs = 20000;
} // namespace

void TestRunTest::SetUp() {
    Messages::setAnswerer([this](const Messages::Box& box) {
        // A box must not show before the window exists, since viewer() and led() search inside it.
        boxes.append({box.kind, box.text, viewer()->toPlainText(), led()->state()});
        return true;
    });
}

void TestRunTest::TearDown() {
    EditorTest::TearDown();
    Messages::setAnswerer(nullptr);
}

void TestRunTest::openTestPage() {
    showWindow();
    pages()->setCurrentIndex(CreateTestPageIndex);
}

void TestRunTest::editAndSave(const EngineDefinition& engine) {
    window().fillEditor(engine);
    // mkpath() also succeeds when the directory is already there, so saving a second engine works
    // too.
    ASSERT_TRUE(QDir().mkpath(dataDirectory(window().baseDir())));
    const std::optional<QString> failure =
        writeEngineDefinition(definitionPath(window().baseDir(), engine.name), engine);
    ASSERT_FALSE(failure) << failure->toStdString();
}

void TestRunTest::typeSite(const QString& text) {
    siteBox()->lineEdit()->clear();
    QTest::keyClicks(siteBox()->lineEdit(), text);
    // Catches a keystroke lost or changed on the way, by auto-completion for instance.
    ASSERT_EQ(siteBox()->currentText(), text);
}

void TestRunTest::click(const char* buttonName) {
    auto* button = control<QToolButton>(buttonName);
    // control() notes a missing button but carries on, so this stops before a null pointer is
    // clicked.
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestRunTest::runTest() {
    // The click has to start the run before it returns; otherwise the wait would find nothing
    // running and end at once.
    click("btn1");
    ASSERT_TRUE(waitUntilIdle());
}

bool TestRunTest::waitUntilIdle() {
    // The event loop keeps turning during the wait, which network replies need.
    return QTest::qWaitFor([this] { return !engineTest()->isRunning(); }, WaitMs);
}

QStringList TestRunTest::messageTexts() const {
    QStringList texts;
    for (const ShownBox& box : boxes)
        texts.append(box.text);
    return texts;
}

QByteArray TestRunTest::savedDefinition(const QByteArray& engineName) {
    QFile file(definitionPath(window().baseDir(), engineName));
    // A missing file and an empty one look the same here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

EngineTest* TestRunTest::engineTest() const {
    return control<EngineTest>("engineTest");
}

HttpClient* TestRunTest::httpClient() const {
    auto* client = engineTest()->findChild<HttpClient*>();
    EXPECT_NE(client, nullptr);
    return client;
}

ReplyViewer* TestRunTest::viewer() const {
    return control<ReplyViewer>("viewer");
}

StatusLed* TestRunTest::led() const {
    return control<StatusLed>("Led");
}

QComboBox* TestRunTest::siteBox() const {
    return control<QComboBox>("ComboBox1");
}

QList<bool> TestRunTest::buttonsEnabled() const {
    QList<bool> enabled;
    // btn1 stands fourth to match the order given in the header, not that of the numbers.
    for (const char* name : {"btn2", "btn3", "btn4", "btn1", "ExplorerButton1"})
        enabled.append(control<QToolButton>(name)->isEnabled());
    return enabled;
}
