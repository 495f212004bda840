#include "shell/statusled.h"

#include <QPainter>

StatusLed::StatusLed(QWidget* parent) : QWidget(parent)
{
    setFixedSize(16, 16);
}

void StatusLed::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(value_ ? trueColor_ : falseColor_);
    painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
}
