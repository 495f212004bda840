#pragma once
// A small round light that tells the state of a transfer: off, blinking green, or red.

#include <QColor>
#include <QTimer>
#include <QWidget>

class StatusLed : public QWidget {
    Q_OBJECT
public:
    explicit StatusLed(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor trueColor_{0, 255, 0};
    QColor falseColor_{192, 192, 192};
    bool value_ = false;
};
