#pragma once
// The Read Form command: reads the engine's add page and, once the user has reviewed what
// its form proposes, puts that into the editor. The editor stays usable meanwhile.

#include <QObject>
#include <functional>
#include <optional>

#include "engines/enginefile.h"
#include "net/cookiejar.h"

class PageFetch;
class QProgressDialog;
class QWidget;

class ReadForm : public QObject {
    Q_OBJECT
  public:
    // What the command needs of the editor.
    struct Editor {
        QWidget* window;
        std::function<QString()> addPage; // the "URL for Engine Additions" box
        // The editor as a definition; throws UserError when a box cannot be stored.
        std::function<EngineDefinition()> read;
        std::function<void(const EngineDefinition&)> fill;
    };

    explicit ReadForm(Editor editor);
    ~ReadForm() override;

    // Starts reading the add page; a second call while one runs changes nothing.
    void readForm();
    bool isRunning() const;
    // Tests shorten the time-out; the program keeps the default.
    PageFetch* fetch() const { return fetch_; }

  signals:
    void runningChanged(bool running);

  private:
    void review();
    void stop();

    Editor editor_;
    PageFetch* fetch_;
    CookieJar jar_;
    QProgressDialog* progress_ = nullptr;
};
