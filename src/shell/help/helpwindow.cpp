/*
 * Shows help pages in a text browser with Back, Forward and Contents buttons. Pages arrive through
 * showPage or through links followed in the browser; both change the browser's source, whose
 * signal refreshes the window title. The browser keeps the history and switches the two history
 * buttons on and off by its own signals.
 */
#include "shell/help/helpwindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "shell/help/help.h"

namespace {

QToolButton* makeButton(QWidget* parent, const QString& name, const QString& text,
                        QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("helpWindow"));
    // The help may stay open beside the editor; it must not keep the program alive.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(560, 480);

    back_ = makeButton(this, QStringLiteral("helpBack"), tr("Back"), QStyle::SP_ArrowBack);
    forward_ =
        makeButton(this, QStringLiteral("helpForward"), tr("Forward"), QStyle::SP_ArrowForward);
    contents_ = makeButton(this, QStringLiteral("helpContents"), tr("Contents"),
                           QStyle::SP_FileDialogContentsView);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    // Help links lead to other help pages only; an address outside them goes to the browser.
    browser_->setOpenExternalLinks(true);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 0);
    buttons->addWidget(back_);
    buttons->addWidget(forward_);
    buttons->addWidget(contents_);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(buttons);
    layout->addWidget(browser_);

    // There is no history yet, and the signals connected below report only later changes.
    back_->setEnabled(false);
    forward_->setEnabled(false);
    connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(contents_, &QToolButton::clicked, this, [this] { showPage(helpContentsUrl()); });
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::updateTitle);
    // No page has been loaded yet, so this sets the plain program title.
    updateTitle();
}

void HelpWindow::showPage(const QUrl& page) {
    // A page already shown is not loaded again, which keeps the reader's place in it.
    if (browser_->source() != page) browser_->setSource(page);
    // A modal dialog blocks every window but its own; help asked for from a dialog
    // must stay usable while the dialog is open.
    const QWidget* modal = QApplication::activeModalWidget();
    // windowHandle() is null until the native window exists, and on the first call the window has
    // not been shown yet.
    create();
    // With no modal dialog open, nullptr clears the link left by an earlier call.
    windowHandle()->setTransientParent(modal && modal != this ? modal->windowHandle() : nullptr);
    // show() alone would leave a minimized window minimized. Only that flag is removed, so a
    // maximized window stays maximized.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// A page titled "Fields" gives "Fields - Tarnil Engine Builder Help". An empty title, or one equal
// to the program's help name, gives that name alone instead of a stray dash or a repetition.
void HelpWindow::updateTitle() {
    const QString page = browser_->documentTitle();
    const QString name = tr("Tarnil Engine Builder Help");
    setWindowTitle(page.isEmpty() || page == name ? name : page + QStringLiteral(" - ") + name);
}
