#include "editorfixture.h"

#include <QDialog>
#include <QTest>
#include <QTimer>

void EditorTest::TearDown() {
    window_.reset();
    QApplication::processEvents();
    EXPECT_TRUE(visibleWindows().isEmpty());
}

Tmain& EditorTest::makeWindow() {
    window_ = std::make_unique<Tmain>();
    return *window_;
}

Tmain& EditorTest::showWindow() {
    if (!window_) makeWindow();
    window_->show();
    window_->activateWindow();
    // Activation arrives as an event of its own on every platform, the offscreen one included.
    EXPECT_TRUE(QTest::qWaitFor([this] { return window_->isActiveWindow(); }));
    return *window_;
}

QTabWidget* EditorTest::pages() const {
    return control<QTabWidget>("pages");
}

void EditorTest::buildPages() const {
    window_->fieldsPage();
    window_->categoriesPage().box(0);
    window_->createTestPage();
}

QWidgetList visibleWindows() {
    QWidgetList shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible()) shown.append(widget);
    return shown;
}

namespace {

struct ModalWait {
    std::function<void(QWidget*)> action;
    // 500 tries 10 ms apart give a dialog about five seconds to show before the test fails.
    int triesLeft = 500;
};

void waitForModal(const std::shared_ptr<ModalWait>& wait) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        if (--wait->triesLeft > 0)
            QTimer::singleShot(10, [wait] { waitForModal(wait); });
        else
            ADD_FAILURE() << "no modal dialog showed";
        return;
    }
    wait->action(modal);
    if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible()) {
        ADD_FAILURE() << "the dialog stayed open";
        dialog->reject();
    }
}

} // namespace

void whenModalShows(std::function<void(QWidget* dialog)> action) {
    auto wait = std::make_shared<ModalWait>();
    wait->action = std::move(action);
    QTimer::singleShot(0, [wait] { waitForModal(wait); });
}
