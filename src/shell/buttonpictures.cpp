/*
 * Draws the icons of the engine buttons in code, so no image files are needed. Each public icon
 * function passes a drawing routine to picture(), which runs it on a transparent pixmap and wraps
 * the result in a QIcon. Shapes are given in pixels on a square of 32 by 32, and later shapes
 * cover earlier ones, so the order of the drawing calls matters.
 */
#include "shell/buttonpictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace ButtonPictures {
namespace {

constexpr int Side = 32;
// With the style's own gap this puts 8 pixels between picture and caption.
constexpr int RightMargin = 4;

// The same picture in every mode: the buttons keep their colours when disabled.
QIcon picture(const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(size());
    // A new pixmap has undefined contents, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon; a pixmap
        // should not be copied while it is being painted on.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    QIcon icon;
    // Without a pixmap for Disabled, QIcon would have the style make a greyed one.
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
        icon.addPixmap(pixmap, mode);
    return icon;
}

void drawPage(QPainter& p, const QRectF& area) {
    p.setPen(QPen(QColor(90, 90, 90), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(area);
    p.setPen(QPen(QColor(120, 140, 200), 1.5));
    // For the page in deleteEngine(), from 2 to 29 in height, the lines fall at 7, 11, 15, 19 and
    // 23; the next, 27, is past the limit of 26.
    for (qreal y = area.top() + 5; y < area.bottom() - 3; y += 4)
        p.drawLine(QPointF(area.left() + 3, y), QPointF(area.right() - 3, y));
}

} // namespace

// The pixmap is 36 by 32; the extra 4 columns on the right stay transparent.
QSize size() {
    return {Side + RightMargin, Side};
}

QIcon loadEngine() {
    return picture([](QPainter& p) {
        // An open folder with a green arrow coming out of it.
        p.setPen(QPen(QColor(150, 110, 20), 1.2));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(2, 10, 24, 18));
        p.setBrush(QColor(255, 222, 120));
        QPainterPath flap;
        flap.moveTo(2, 28);
        flap.lineTo(7, 16);
        flap.lineTo(30, 16);
        flap.lineTo(26, 28);
        flap.closeSubpath();
        p.drawPath(flap);
        p.setPen(QPen(QColor(20, 120, 20), 1.2));
        p.setBrush(QColor(40, 180, 60));
        // The arrow ends at 14, above the flap's top edge at 16, so it overlaps just the back of
        // the folder.
        QPainterPath arrow;
        arrow.moveTo(17, 2);
        arrow.lineTo(25, 9);
        arrow.lineTo(21, 9);
        arrow.lineTo(21, 14);
        arrow.lineTo(13, 14);
        arrow.lineTo(13, 9);
        arrow.lineTo(9, 9);
        arrow.closeSubpath();
        p.drawPath(arrow);
    });
}

QIcon saveEngine() {
    return picture([](QPainter& p) {
        // A blue diskette.
        p.setPen(QPen(QColor(20, 40, 110), 1.2));
        p.setBrush(QColor(50, 90, 200));
        p.drawRoundedRect(QRectF(3, 3, 26, 26), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 4, 16, 10));
        p.setBrush(QColor(190, 190, 200));
        p.drawRect(QRectF(9, 19, 14, 10));
        // The body's blue again, so this reads as a hole in the grey shutter.
        p.setBrush(QColor(50, 90, 200));
        p.drawRect(QRectF(17, 21, 3, 6));
    });
}

QIcon deleteEngine() {
    return picture([](QPainter& p) {
        // A page crossed out in red.
        drawPage(p, QRectF(5, 2, 20, 27));
        // The round caps add 2 pixels, so the strokes reach 30 and stay inside the square.
        p.setPen(QPen(QColor(210, 30, 30), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 10), QPointF(28, 28));
        p.drawLine(QPointF(28, 10), QPointF(10, 28));
    });
}

QIcon testEngine() {
    return picture([](QPainter& p) {
        // A globe with a green "go" triangle before it.
        p.setPen(QPen(QColor(20, 70, 140), 1.2));
        p.setBrush(QColor(90, 160, 230));
        p.drawEllipse(QRectF(2, 2, 24, 24));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(8, 2, 12, 24));
        p.drawLine(QPointF(2, 14), QPointF(26, 14));
        // Six pixels from the centre, a circle of radius 12 is about 10.4 wide to either side, so
        // lines from 4 to 24 end just inside its edge.
        p.drawLine(QPointF(4, 8), QPointF(24, 8));
        p.drawLine(QPointF(4, 20), QPointF(24, 20));
        p.setPen(QPen(QColor(10, 100, 10), 1.2));
        p.setBrush(QColor(40, 200, 60));
        QPainterPath go;
        go.moveTo(16, 14);
        go.lineTo(31, 22.5);
        go.lineTo(16, 31);
        go.closeSubpath();
        p.drawPath(go);
    });
}

QIcon cancelTest() {
    return picture([](QPainter& p) {
        // A red stop sign with a white bar.
        QPainterPath sign;
        // 0.4142 is the tangent of 22.5 degrees, which makes the octagon regular: k is about 5.8,
        // so the straight sides are 11.6 long, and so are the slanted ones, 8.2 times the root of
        // 2.
        const qreal c = 16, r = 14, k = r * 0.4142;
        sign.moveTo(c - k, c - r);
        sign.lineTo(c + k, c - r);
        sign.lineTo(c + r, c - k);
        sign.lineTo(c + r, c + k);
        sign.lineTo(c + k, c + r);
        sign.lineTo(c - k, c + r);
        sign.lineTo(c - r, c + k);
        sign.lineTo(c - r, c - k);
        sign.closeSubpath();
        p.setPen(QPen(QColor(120, 0, 0), 1.2));
        p.setBrush(QColor(215, 30, 30));
        p.drawPath(sign);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Centred on the sign: 8 to 24 across and 13.5 to 18.5 down both have their middle at 16.
        p.drawRect(QRectF(8, 13.5, 16, 5));
    });
}

} // namespace ButtonPictures
