#include "shell/createtestpage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/basepage.h"
#include "shell/buttonpictures.h"
#include "shell/editortexts.h"
#include "shell/testview/exchangeview.h"
#include "shell/testview/replyviewer.h"
#include "shell/sitenamesmodel.h"
#include "shell/statusled.h"

namespace {

constexpr int ButtonWidth = 121;
constexpr int ButtonHeight = 52;
constexpr int SiteBoxWidth = 305;

// A flat picture button that a click never gives the focus to, so clicking it leaves the
// engine label alone; Tab reaches it, and Space presses it.
QToolButton* pictureButton(const char* name, const QString& text, const QIcon& icon) {
    // The button starts without a parent; the page's constructor gives it to the button frame.
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(icon);
    button->setIconSize(ButtonPictures::size());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setMinimumSize(ButtonWidth, ButtonHeight);
    // Expanding sideways lets all the buttons share the width of the frame, while the fixed
    // vertical policy keeps spare height away from them.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

CreateTestPage::CreateTestPage(QWidget* parent)
    : QWidget(parent), Label178(new QLabel(EditorTexts::NoEngine)),
      btn2(pictureButton("btn2", "Load Engine", ButtonPictures::loadEngine())),
      btn3(pictureButton("btn3", "Save Engine", ButtonPictures::saveEngine())),
      btn4(pictureButton("btn4", "Delete Engine", ButtonPictures::deleteEngine())),
      btn1(pictureButton("btn1", "Test Engine", ButtonPictures::testEngine())),
      ExplorerButton1(
          pictureButton("ExplorerButton1", "Cancel Test", ButtonPictures::cancelTest())),
      ComboBox1(new QComboBox), Led(new StatusLed), viewer(new ReplyViewer),
      exchangeView(new ExchangeView), replyTabs(new QTabWidget),
      siteNames_(new SiteNamesModel(this)) {
    // Engine label: a fixed area of two lines; a longer name is cut off.
    QFrame* enginePanel = PageParts::panel(QFrame::Sunken);
    auto* engineLayout = new QVBoxLayout(enginePanel);
    engineLayout->setContentsMargins(4, 3, 4, 3);
    engineLayout->setSpacing(1);
    auto* engineCaption = new QLabel("Engine:", enginePanel);
    engineCaption->setTextFormat(Qt::PlainText);
    engineLayout->addWidget(engineCaption);
    Label178->setObjectName("Label178");
    Label178->setParent(enginePanel);
    Label178->setTextFormat(Qt::PlainText);
    Label178->setWordWrap(true);
    Label178->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label178->setFixedSize(ButtonWidth, qMax(25, 2 * Label178->fontMetrics().lineSpacing() + 2));
    Label178->setAccessibleDescription("Engine in hand");
    engineLayout->addWidget(Label178);

    QFrame* buttonFrame = PageParts::panel(QFrame::Raised);
    auto* buttonLayout = new QVBoxLayout(buttonFrame);
    buttonLayout->setContentsMargins(2, 2, 2, 2);
    buttonLayout->setSpacing(0);
    for (QToolButton* button : {btn2, btn3, btn4, btn1, ExplorerButton1}) {
        button->setParent(buttonFrame);
        buttonLayout->addWidget(button);
    }
    buttonLayout->addStretch(1);

    // The strip with the site box.
    QFrame* strip = PageParts::panel(QFrame::Raised);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(8, 4, 8, 4);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setParent(strip);
    ComboBox1->setModel(siteNames_);
    // Rows of one height: the open list then never measures every name.
    if (auto* list = qobject_cast<QListView*>(ComboBox1->view())) list->setUniformItemSizes(true);
    ComboBox1->setEditable(true);
    // Typing must load exactly what was typed: no inline completion, no new items.
    ComboBox1->setCompleter(nullptr);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setEditText(EditorTexts::SiteBoxPrompt);
    // The box is as wide as the strip gives it: sized to its contents, it would measure
    // every name of a list that may hold millions.
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox1->setMinimumWidth(SiteBoxWidth);
    PageParts::setHelpContext(ComboBox1, HelpTopic::SiteBox);
    QLabel* siteLabel = PageParts::buddyLabel("Site to test with:", ComboBox1, strip);
    Led->setObjectName("Led");
    Led->setParent(strip);
    Led->setAccessibleName("Transfer light");
    Led->setAccessibleDescription("off");
    stripLayout->addWidget(siteLabel);
    stripLayout->addWidget(ComboBox1);
    stripLayout->addSpacing(6);
    stripLayout->addWidget(Led);
    stripLayout->addStretch(1);

    QFrame* viewerPanel = PageParts::panel(QFrame::Sunken);
    auto* viewerLayout = new QVBoxLayout(viewerPanel);
    viewerLayout->setContentsMargins(1, 1, 1, 1);
    viewer->setObjectName("viewer");
    viewer->setParent(viewerPanel);
    viewer->setAccessibleName("Engine reply");
    PageParts::setHelpContext(viewer, HelpTopic::Viewer);
    viewerLayout->addWidget(viewer);

    // The reply's two views share the reply's area; the tabs sit under it.
    replyTabs->setObjectName("replyTabs");
    replyTabs->tabBar()->setObjectName("replyTabBar");
    replyTabs->setTabPosition(QTabWidget::South);
    replyTabs->setDocumentMode(true);
    exchangeView->setObjectName("exchangeView");
    replyTabs->addTab(viewerPanel, QStringLiteral("Page"));
    replyTabs->addTab(exchangeView, QStringLiteral("Exchange"));
    replyTabs->tabBar()->setAccessibleTabName(0, QStringLiteral("Page"));
    replyTabs->tabBar()->setAccessibleTabName(1, QStringLiteral("Exchange"));
    connect(exchangeView, &ExchangeView::pagePicked, viewer, &ReplyViewer::showReply);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(enginePanel, 0, 0);
    layout->addWidget(buttonFrame, 1, 0);
    layout->addWidget(strip, 0, 1);
    layout->addWidget(replyTabs, 1, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);

    // The site box first, then the commands top to bottom, then the reply.
    QWidget* previous = ComboBox1;
    for (QWidget* next : {static_cast<QWidget*>(btn2), static_cast<QWidget*>(btn3),
                          static_cast<QWidget*>(btn4), static_cast<QWidget*>(btn1),
                          static_cast<QWidget*>(ExplorerButton1), static_cast<QWidget*>(viewer)}) {
        setTabOrder(previous, next);
        previous = next;
    }
}

void CreateTestPage::setSiteNames(ListLines names) {
    siteNames_->setNames(std::move(names));
}
