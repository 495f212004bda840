#include "shell/help/help.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QResource>

#include "shell/help/about.h"
#include "shell/help/helptopics.h"
#include "shell/help/helpwindow.h"
#include "shell/help/homepage.h"

// The pages live in a static library: its resources must be registered by hand.
static void registerHelpPages() {
    Q_INIT_RESOURCE(helppages);
}

namespace {

void ensurePages() {
    static const bool registered = (registerHelpPages(), true);
    Q_UNUSED(registered);
}

QPointer<HelpWindow>& helpWindowSlot() {
    static QPointer<HelpWindow> window;
    return window;
}

HelpWindow* helpWindow() {
    auto& window = helpWindowSlot();
    if (!window) {
        ensurePages();
        window = new HelpWindow;
        // Top-level widgets without a parent outlive the event loop; free it when the
        // program ends.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window,
                         [] { delete helpWindowSlot().data(); });
    }
    return window;
}

// True when `widget` sits in `window` or in a window that `window` owns, such as its dialogs.
bool belongsTo(const QWidget* widget, const QWidget* window) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        w = w->window();
        if (w == window) return true;
    }
    return false;
}

// Watches the key presses of the whole program for F1 in one main window and its dialogs.
class F1Filter : public QObject {
  public:
    explicit F1Filter(QMainWindow* window) : QObject(window), window_(window) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !belongsTo(widget, window_)) return false;
        const int context = helpContextFor(widget);
        if (context == 0) return false;
        showHelpTopic(context);
        return true;
    }

  private:
    QMainWindow* window_;
};

void connectAction(QMainWindow* window, const char* name, std::function<void()> command) {
    if (auto* action = window->findChild<QAction*>(QLatin1String(name)))
        QObject::connect(action, &QAction::triggered, window, std::move(command));
}

} // namespace

void installHelp(QMainWindow* window) {
    // A second call would open every page and box twice.
    if (window->property("helpInstalled").toBool()) return;
    window->setProperty("helpInstalled", true);
    ensurePages();
    connectAction(window, "actionHelp", [] { showHelpContents(); });
    connectAction(window, "actionHomePage", [window] { openHomePage(window); });
    connectAction(window, "actionAbout", [window] { showAbout(window); });
    qApp->installEventFilter(new F1Filter(window));
}

int helpContextFor(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const int context = w->property(HelpContextProperty).toInt();
        if (context != 0) return context;
        if (w->isWindow()) break;
    }
    return 0;
}

QList<int> helpTopics() {
    QList<int> numbers;
    for (HelpTopic topic : AllHelpTopics)
        numbers.append(contextNumber(topic));
    return numbers;
}

QUrl helpContentsUrl() {
    return QUrl(QStringLiteral("qrc:/help/contents.html"));
}

QUrl helpTopicUrl(int context) {
    if (!helpTopics().contains(context)) return helpContentsUrl();
    return QUrl(QStringLiteral("qrc:/help/%1.html").arg(context));
}

void showHelpContents() {
    helpWindow()->showPage(helpContentsUrl());
}

void showHelpTopic(int context) {
    helpWindow()->showPage(helpTopicUrl(context));
}

HelpWindow* existingHelpWindow() {
    return helpWindowSlot();
}

void showAbout(QWidget* parent) {
    TAbout box(parent);
    box.exec();
}
