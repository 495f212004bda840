#pragma once
// The editor window set up for Test Engine: an engine in the editor and on disk, a site in
// the site box, and every message box answered and noted with what the window showed then.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include "editorfixture.h"
#include "engines/enginefile.h"
#include "shell/messages.h"
#include "shell/statusled.h"

class EngineTest;
class HttpClient;
class QComboBox;
class QToolButton;
class ReplyViewer;

class TestRunTest : public EditorTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A message box as the user met it: its text, the reply pane's text and the light's
    // state at that moment.
    struct ShownBox {
        Messages::Kind kind;
        QString text;
        QString page;
        StatusLed::State led;
    };

    static inline const QString Reminder =
        QStringLiteral("Make sure you have an internet connection established and then hit OK");

    // Shows the window on the Create / Test page.
    void openTestPage();
    // Puts the engine in the editor and writes its definition file, as a user who saved it.
    void editAndSave(const EngineDefinition& engine);
    // Types into the site box as a user would; every keystroke loads a profile.
    void typeSite(const QString& text);
    // Clicks Test Engine and waits until no request runs any more.
    void runTest();
    void click(const char* buttonName);
    bool waitUntilIdle();

    QStringList messageTexts() const;
    // The engine's definition file as it is on disk now; empty when there is none.
    QByteArray savedDefinition(const QByteArray& engineName);

    EngineTest* engineTest() const;
    HttpClient* httpClient() const;
    ReplyViewer* viewer() const;
    StatusLed* led() const;
    QComboBox* siteBox() const;
    // Load, Save, Delete, Test Engine and Cancel Test: which of them can be clicked.
    QList<bool> buttonsEnabled() const;

    QList<ShownBox> boxes;
};
