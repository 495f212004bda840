#include "shell/fixedwidthtext.h"

#include <QPainter>
#include <QtMath>

FixedWidthText::FixedWidthText(const QString& text, int width, QWidget* parent)
    : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFixedWidth(width);
    lines_.setTextFormat(Qt::PlainText);
    // A window does not ask its layout for heights that depend on widths, so the label
    // claims the height its lines need.
    setMinimumHeight(sizeHint().height());
}

const QStaticText& FixedWidthText::lines() const {
    ensurePolished();
    const int textWidth = contentsRect().width();
    if (size_.isValid() && lines_.text() == text() && laidOutIn_ == font() &&
        lines_.textWidth() == textWidth)
        return lines_;
    laidOutIn_ = font();
    lines_.setText(text());
    lines_.setTextWidth(textWidth);
    lines_.prepare(QTransform(), laidOutIn_);
    size_ = QSize(width(), qCeil(lines_.size().height()) + height() - contentsRect().height());
    return lines_;
}

QSize FixedWidthText::sizeHint() const {
    lines();
    return size_;
}

QSize FixedWidthText::minimumSizeHint() const {
    return sizeHint();
}

// Layouts offer the width they have, which may be more than the label's fixed one.
int FixedWidthText::heightForWidth(int width) const {
    const QSize size = sizeHint();
    return width >= size.width() ? size.height() : QLabel::heightForWidth(width);
}

void FixedWidthText::paintEvent(QPaintEvent*) {
    const QStaticText& text = lines();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    painter.drawStaticText(contentsRect().topLeft(), text);
}
