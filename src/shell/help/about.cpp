/*
 * Shows a modal box with a painted picture, a title and a notice above two buttons. The
 * constructor builds everything from top to bottom, since later sizes depend on earlier ones: the
 * picture's frame sets the least width of the text frame, and the finished layout sets the fixed
 * size used to center the box. The pictures are painted in code at fixed pixel coordinates, so no
 * image files are read. The web button calls openHomePage and leaves the box open.
 */
#include "shell/help/about.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "shell/help/homepage.h"

namespace {

const QColor navy(0, 0, 128);

// A small globe for the button that leads to the web.
QIcon webIcon() {
    QPixmap picture(16, 16);
    // A new pixmap holds undefined pixels, so the area around the globe has to be cleared first.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The circle runs from 1.5 to 14.5 with its center at 8, where the two lines below cross; the
    // inset keeps the outline inside the 16 pixels.
    const QRectF globe(1.5, 1.5, 13, 13);
    painter.setPen(QPen(navy, 1));
    painter.setBrush(QColor(120, 170, 230));
    painter.drawEllipse(globe);
    // Without a fill, the narrow ellipse adds a meridian and leaves the globe's colour and outline
    // visible.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(5, 1.5, 6, 13));
    painter.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    painter.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
    return QIcon(picture);
}

QFrame* makeFrame(QWidget* parent, QFrame::Shadow shadow) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | shadow);
    frame->setLineWidth(1);
    return frame;
}

} // namespace

// Paints from back to front: background, page, arrow, then the text. The coordinates are tied to
// the 265 x 89 size, so a new size means moving the parts by hand. Like any QPixmap, it needs the
// application object to exist.
QPixmap TAbout::productPicture() {
    QPixmap picture(265, 89);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 265, 89);
    sky.setColorAt(0, QColor(0, 0, 40));
    sky.setColorAt(0.6, navy);
    sky.setColorAt(1, QColor(40, 90, 190));
    painter.fillRect(picture.rect(), sky);

    // A page with a form on it, the thing this program describes.
    const QRectF page(14, 12, 50, 66);
    painter.setPen(QPen(QColor(200, 210, 230), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(page);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(170, 185, 215));
    // Each row has a label bar and a taller box centered on the same line: in row 0 the bar covers
    // y 20 to 24 and the box 19 to 25. With steps of 12 the last box ends at 61, clear of the
    // button at 68.
    for (int row = 0; row < 4; ++row) {
        painter.drawRect(QRectF(20, 20 + row * 12, 14, 4));
        painter.drawRect(QRectF(37, 19 + row * 12, 21, 6));
    }
    painter.setBrush(QColor(230, 150, 30));
    painter.drawRect(QRectF(40, 68, 18, 6));

    // An arrow from the page out to the engines.
    QPainterPath arrow;
    // The outline is symmetric about y 45, the middle of the page, which runs from 12 to 78. The
    // shaft covers 40 to 50, the head 34 to 56, and the tip is at x 92, short of the text at 100.
    arrow.moveTo(70, 40);
    arrow.lineTo(82, 40);
    arrow.lineTo(82, 34);
    arrow.lineTo(92, 45);
    arrow.lineTo(82, 56);
    arrow.lineTo(82, 50);
    arrow.lineTo(70, 50);
    arrow.closeSubpath();
    painter.setBrush(QColor(230, 150, 30));
    painter.drawPath(arrow);

    QFont name = painter.font();
    // Sizes in pixels, not points, keep the text in step with the fixed picture whatever the
    // screen's resolution setting.
    name.setPixelSize(34);
    name.setBold(true);
    painter.setFont(name);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(100, 8, 160, 44), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Tarnil"));

    QFont line = painter.font();
    line.setPixelSize(15);
    line.setBold(false);
    painter.setFont(line);
    painter.setPen(QColor(210, 225, 255));
    painter.drawText(QRectF(102, 52, 160, 26), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Engine Builder"));
    return picture;
}

TAbout::TAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TAbout"));
    setWindowTitle(QStringLiteral("About Tarnil"));
    setModal(true);

    auto* pictureFrame = makeFrame(this, QFrame::Raised);
    auto* picture = new QLabel(pictureFrame);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(productPicture());
    auto* pictureLayout = new QVBoxLayout(pictureFrame);
    pictureLayout->setContentsMargins(1, 1, 1, 1);
    pictureLayout->addWidget(picture);
    // Fixed only after the picture is in the layout, so the size hint includes it. The text frame
    // below reads the resulting width.
    pictureFrame->setFixedSize(pictureFrame->sizeHint());

    auto* textFrame = makeFrame(this, QFrame::Sunken);
    auto* title = new QLabel(QStringLiteral("Tarnil(tm) Engine Bulder 2.0"), textFrame);
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    title->setFont(titleFont);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, navy);
    title->setPalette(titlePalette);
    title->setAlignment(Qt::AlignCenter);

    auto* notice = new QLabel(QStringLiteral("Copyright Orvane HQ. All rights reserved.\n"
                                             "For webmasters who submit their sites."),
                              textFrame);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setTextFormat(Qt::PlainText);
    notice->setAlignment(Qt::AlignCenter);

    auto* textLayout = new QVBoxLayout(textFrame);
    textLayout->setContentsMargins(4, 10, 4, 10);
    textLayout->setSpacing(10);
    textLayout->addWidget(title);
    textLayout->addWidget(notice);
    textFrame->setMinimumWidth(pictureFrame->width());

    // Close comes first so that it holds the focus when the box opens.
    auto* close = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                  QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFixedSize(107, 25);
    close->setDefault(true);
    auto* web = new QPushButton(webIcon(), QStringLiteral("Orvane HQ Web"), this);
    web->setObjectName(QStringLiteral("webButton"));
    web->setFixedSize(155, 25);
    // A push button in a dialog is auto-default unless told otherwise, and would take over Enter
    // while focused; with this off, Enter stays with Close.
    web->setAutoDefault(false);
    setTabOrder(close, web);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(web);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 8);
    layout->setSpacing(6);
    layout->addWidget(pictureFrame, 0, Qt::AlignHCenter);
    layout->addWidget(textFrame, 1);
    layout->addLayout(buttons);

    // Closing counts as a rejection, the same result that Escape gives.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(web, &QPushButton::clicked, this, [this] { openHomePage(this); });

    // Must come after the layout is filled, and before the move below, which uses rect().
    setFixedSize(sizeHint().expandedTo(QSize(280, 253)));
    // Centers on the parent's screen, or on the primary one without a parent. For a 280 x 253 box
    // in an area of 1920 x 1040 at the origin, 959 - 139 and 519 - 126 give the position 820, 393.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    close->setFocus();
}
