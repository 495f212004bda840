#pragma once
// The Read Form command: reads the engine's add page and, once the user has reviewed what
// its form proposes, puts that into the editor. The editor stays usable meanwhile.

#include <QFutureWatcher>
#include <QObject>
#include <functional>
#include <optional>

#include "engines/enginefile.h"
#include "net/cookiejar.h"
#include "forms/pagereader.h"

class PageFetch;
class QProgressDialog;
class QTimer;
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
    // How long the page may take to read once fetched; tests shorten it.
    static constexpr int DefaultReadLimitMs = 30'000;
    void setReadLimitForTests(int ms) { readLimitMs_ = ms; }

  signals:
    void runningChanged(bool running);

  private:
    void startReading();
    void review(const PageReading& reading);
    void stop();

    Editor editor_;
    PageFetch* fetch_;
    CookieJar jar_;
    QProgressDialog* progress_ = nullptr;
    // The page is read on another thread; the progress and its Cancel stay up meanwhile.
    QFutureWatcher<PageReading>* reading_ = nullptr;
    QTimer* readLimit_;
    int readLimitMs_ = DefaultReadLimitMs;
};
