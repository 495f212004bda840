#pragma once
// The Test Engine command bound to the editor window: its boxes feed the run, and the run's
// signals drive the light, the buttons, the reply page and the messages.

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class EngineTest;
class QComboBox;
class QLineEdit;
class QToolButton;
class QWidget;
class ReplyViewer;
class StatusLed;
class Tsiteload;
struct Tform1;

class TestEngineBinding : public QObject {
    Q_OBJECT
  public:
    // The window's controls that a test reads and drives.
    struct Controls {
        QComboBox* siteBox;                 // ComboBox1
        QLineEdit* engineName;              // aeenginename
        QLineEdit* action;                  // aeaction
        QComboBox* method;                  // aemethod
        QToolButton* testButton;            // btn1
        QToolButton* cancelButton;          // ExplorerButton1
        QList<QToolButton*> commandButtons; // Load, Save, Delete: idle while a request runs
        StatusLed* led;
        ReplyViewer* viewer;
    };
    // What a test needs of the editor besides its controls.
    struct Editor {
        QWidget* window; // owns the messages
        QString baseDir;
        // Saves the editor without a word; the message when the save failed.
        std::function<std::optional<QString>()> save;
        const Tsiteload* sites;
        Tform1* record;
    };

    TestEngineBinding(const Editor& editor, const Controls& controls);
    ~TestEngineBinding() override;

    // Checks, saves and starts the test; the rest follows when the reply is complete.
    // Throws UserError for a failed step.
    void testEngine();
    // Ends a running request without a message. Harmless when none runs.
    void cancelTest();

    EngineTest* run() const { return run_; }

  private:
    void setRunning(bool running);

    Editor editor_;
    Controls controls_;
    EngineTest* run_;
};
