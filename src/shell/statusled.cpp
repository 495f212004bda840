/*
 * Draws a round light whose colour follows from two flags: it is lit while value_ and phaseOn_ are
 * both true. The timer flips phaseOn_ and runs only while the light is both switched on and set to
 * blink. setState() drives the public setters, and litChanged goes out only when the lit state
 * really changes.
 */
#include "shell/statusled.h"

#include <QPainter>
#include <QTimer>

StatusLed::StatusLed(QWidget* parent) : QWidget(parent), blinkTimer_(new QTimer(this)) {
    setFixedSize(16, 16);
    setAccessibleName(QStringLiteral("Transfer light"));
    setAccessibleDescription(QStringLiteral("off"));
    blinkTimer_->setInterval(interval_);
    connect(blinkTimer_, &QTimer::timeout, this, [this] { setPhase(!phaseOn_); });
}

void StatusLed::setState(State state) {
    state_ = state;
    switch (state) {
    case State::Off:
        setValue(false);
        setAccessibleDescription(QStringLiteral("off"));
        break;
    case State::Sending:
        setTrueColor(SendingColor);
        setBlink(true);
        setValue(true);
        // A new transfer starts its blinking from the lit half.
        setPhase(true);
        // setValue() returns early when the light was already on, so the timer is restarted here
        // to give the lit half its full interval.
        blinkTimer_->start();
        setAccessibleDescription(QStringLiteral("sending"));
        break;
    case State::Failed:
        setTrueColor(FailedColor);
        // Blinking ends before the light is switched on, so that setValue() does not start the
        // timer.
        setBlink(false);
        setValue(true);
        setAccessibleDescription(QStringLiteral("failed"));
        break;
    }
}

void StatusLed::setTrueColor(const QColor& color) {
    trueColor_ = color;
    update();
}

void StatusLed::setFalseColor(const QColor& color) {
    falseColor_ = color;
    update();
}

void StatusLed::setValue(bool value) {
    if (value == value_) return;
    const bool wasLit = isLit();
    value_ = value;
    phaseOn_ = true; // a light switched on shows its colour at once
    updateTimer();
    if (isLit() != wasLit) emit litChanged(isLit());
    update();
}

void StatusLed::setBlink(bool blink) {
    blink_ = blink;
    // A blink stopped in its dark half would otherwise leave the light dark while value_ is true.
    if (!blink) setPhase(true);
    updateTimer();
}

void StatusLed::setInterval(int ms) {
    interval_ = ms;
    blinkTimer_->setInterval(ms);
}

void StatusLed::setPhase(bool on) {
    const bool wasLit = isLit();
    phaseOn_ = on;
    if (isLit() != wasLit) {
        emit litChanged(isLit());
        update();
    }
}

void StatusLed::updateTimer() {
    if (value_ && blink_) {
        // Starting a running timer would begin its interval anew and delay the next flip.
        if (!blinkTimer_->isActive()) blinkTimer_->start();
    } else {
        blinkTimer_->stop();
    }
}

void StatusLed::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(shownColor());
    // One pixel is left free on each side for the outline: the 16 by 16 widget gets a circle 14
    // wide.
    painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
}
