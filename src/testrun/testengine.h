#pragma once
// The Test Engine command: saves the engine, submits the picked site to the engine's form
// action and shows the reply, without ever blocking the window.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class HttpClient;
class QComboBox;
class QLineEdit;
class QToolButton;
class ReplyViewer;
class StatusLed;
class Tmain;

class EngineTest : public QObject {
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

    EngineTest(Tmain& window, const Controls& controls);
    ~EngineTest() override;

    // Test Engine. Runs the checks, the save and the build at once and starts the request;
    // the rest follows when the reply is complete. Throws UserError for a failed step.
    void btn1Click();
    // Cancel Test: ends a running request without a message. Harmless when none runs.
    void ExplorerButton1Click();

    bool isRunning() const { return running_; }
    // The reply body of the latest test, the pieces joined as they arrived.
    const QByteArray& replyBuffer() const { return buffer_; }

    // Tests shorten the time-out and the reply size cap; the program keeps the defaults.
    void setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes);

  private:
    void send(const QByteArray& method, const QString& actionText, const QByteArray& encoded);
    void HTTP1Transfer(const QByteArray& piece);
    void HTTP1EndTransfer();
    void HTTP1Failed(const QString& message);
    void endStep();
    void setRunning(bool running);

    Tmain& window_;
    Controls controls_;
    HttpClient* client_;
    QByteArray buffer_;
    QUrl requestUrl_;
    bool running_ = false;
};
