/*
 * Takes an engine test from the window's boxes to a running request and leaves the rest to the
 * run's signals. testEngine goes through check, save and start in that order and stops at the
 * first that fails. After that the EngineTest's signals set the light, fill the viewer and switch
 * the buttons, so nothing here waits for the reply.
 */
#include "shell/testview/testengine.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include "shell/editortexts.h"
#include "shell/guard.h"
#include "shell/messages.h"
#include "shell/statusled.h"
#include "shell/testview/replyviewer.h"
#include "testrun/enginetest.h"

TestEngineBinding::TestEngineBinding(const Editor& editor, const Controls& controls)
    : QObject(editor.window), editor_(editor), controls_(controls),
      run_(new EngineTest({editor.baseDir, editor.sites, editor.record}, this)) {
    StatusLed* led = controls_.led;
    connect(run_, &EngineTest::sending, led, [led] { led->setState(StatusLed::State::Sending); });
    connect(run_, &EngineTest::finished, led, [led] { led->setState(StatusLed::State::Off); });
    connect(run_, &EngineTest::runningChanged, this, &TestEngineBinding::setRunning);
    connect(run_, &EngineTest::replyReady, controls_.viewer, &ReplyViewer::showReply);
    connect(run_, &EngineTest::failed, this, [this, led](const QString& message) {
        guarded(editor_.window, [&] {
            led->setState(StatusLed::State::Failed);
            Messages::show(editor_.window,
                           QStringLiteral("The following error occurred: ") + message);
        });
    });
    // No runningChanged has come yet, so the buttons get their idle state here.
    setRunning(false);
}

TestEngineBinding::~TestEngineBinding() = default;

void TestEngineBinding::testEngine() {
    if (run_->isRunning()) return;
    const QString site = controls_.siteBox->currentText();
    // The box's prompt text stands for no site. The boxes are read once, so start gets exactly the
    // input that was checked.
    const EngineTest::Input input{site == EditorTexts::SiteBoxPrompt ? QString() : site,
                                  controls_.engineName->text(), controls_.method->currentText(),
                                  controls_.action->text()};
    // The test's own checks are plain messages; the error box is for what goes wrong.
    if (const std::optional<TestStop> stop = run_->check(input)) {
        if (stop->error) throw UserError(stop->message);
        Messages::show(editor_.window, stop->message);
        return;
    }
    // The test announces nothing of its save; a failed save is its own error.
    if (std::optional<QString> failure = editor_.save()) throw UserError(*failure);

    // Reached only once the checks and the save have passed, so a refused test leaves the last
    // reply and the light as they were.
    controls_.viewer->clearPage();
    controls_.led->setState(StatusLed::State::Off);
    Messages::show(editor_.window,
                   QStringLiteral("Make sure you have an internet connection established and "
                                  "then hit OK"));
    // start can still refuse an input that check has passed.
    if (const std::optional<TestStop> stop = run_->start(input)) {
        if (stop->error) throw UserError(stop->message);
        Messages::show(editor_.window, stop->message);
    }
}

void TestEngineBinding::cancelTest() {
    run_->cancel();
}

// Cancel is enabled exactly while the others are not, so a second test, a load, a save or a
// deletion cannot be clicked during a request.
void TestEngineBinding::setRunning(bool running) {
    controls_.testButton->setEnabled(!running);
    for (QToolButton* button : controls_.commandButtons)
        button->setEnabled(!running);
    controls_.cancelButton->setEnabled(running);
}
