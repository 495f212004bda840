#include "shell/basepage.h"

#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <limits>

#include "shell/fixedwidthtext.h"
#include "shell/help/help.h"

namespace PageParts {
namespace {

constexpr int PanelMargin = 8;
// The page control's own frame around its pages.
constexpr int PagePaneFrame = 2;

} // namespace

void setHelpContext(QWidget* widget, HelpTopic topic) {
    widget->setProperty(::HelpContextProperty, contextNumber(topic));
}

void centerOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) return;
    // The window must have its final size by now. A window of 271 by 152 in a free area of 1920 by
    // 1040 at the origin lands at 824, 444.
    QRect area(QPoint(), window->size());
    area.moveCenter(screen->availableGeometry().center());
    window->move(area.topLeft());
}

QFrame* panel(QFrame::Shadow shadow, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | shadow);
    frame->setLineWidth(1);
    return frame;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without this, Qt guesses the format and could read text that looks like HTML as markup.
    label->setTextFormat(Qt::PlainText);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLabel* wrappedText(const QString& text, int width, QWidget* parent) {
    return new FixedWidthText(text, width, parent);
}

QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    QString shown = text;
    // A label with a buddy takes a single "&" as the mark of a shortcut key, so "A & B" is stored
    // as "A && B".
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    auto* label = new QLabel(shown, parent);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(buddy);
    return label;
}

// The first sibling label whose buddy is `box` wins. A box without a parent has no siblings and
// gives an empty text.
QString labelFor(const QWidget* box) {
    if (!box->parent()) return {};
    for (const QObject* sibling : box->parent()->children()) {
        const auto* label = qobject_cast<const QLabel*>(sibling);
        if (label && label->buddy() == box) {
            QString text = label->text();
            return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
        }
    }
    return {};
}

// With the default 593 this gives 593 - 4 - 12 = 577.
int contentWidth(int pageControlWidth) {
    return pageControlWidth - 2 * PagePaneFrame - 2 * PageMargin;
}

QFrame* pageHeader(const QString& title, const QStringList& paragraphs, int width) {
    QFrame* frame = panel(QFrame::Raised);
    frame->setObjectName("pageHeader");
    frame->setFixedWidth(width);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(PanelMargin, PanelMargin / 2, PanelMargin, PanelMargin);
    layout->setSpacing(4);
    layout->addWidget(heading(title));
    // The text gets what margins and border leave: at a width of 577 that is 577 - 16 - 2 = 559.
    for (const QString& paragraph : paragraphs)
        layout->addWidget(
            wrappedText(paragraph, width - 2 * PanelMargin - 2 * frame->frameWidth()));
    return frame;
}

void liftLengthLimits(QWidget* root) {
    // The search goes through the levels below `root` but finds just the boxes that exist now, so
    // call this after the window is built.
    for (QLineEdit* edit : root->findChildren<QLineEdit*>())
        edit->setMaxLength(std::numeric_limits<int>::max());
}

} // namespace PageParts
