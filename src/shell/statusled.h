#pragma once
// A small round light that tells the state of a transfer: off, blinking green, or red.

#include <QColor>
#include <QWidget>

class QTimer;

class StatusLed : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor trueColor READ trueColor WRITE setTrueColor)
    Q_PROPERTY(QColor falseColor READ falseColor WRITE setFalseColor)
    Q_PROPERTY(bool value READ value WRITE setValue)
    Q_PROPERTY(bool blink READ blink WRITE setBlink)
    Q_PROPERTY(int interval READ interval WRITE setInterval)
    Q_PROPERTY(bool lit READ isLit NOTIFY litChanged)
  public:
    enum class State { Off, Sending, Failed };
    Q_ENUM(State)

    static inline const QColor SendingColor{0, 255, 0};
    static inline const QColor FailedColor{255, 0, 0};
    static inline const QColor OffColor{192, 192, 192};

    explicit StatusLed(QWidget* parent = nullptr);

    // Off: the off-colour, steady. Sending: green, blinking. Failed: red, steady.
    void setState(State state);
    State state() const { return state_; }

    QColor trueColor() const { return trueColor_; }
    void setTrueColor(const QColor& color);
    QColor falseColor() const { return falseColor_; }
    void setFalseColor(const QColor& color);
    bool value() const { return value_; }
    void setValue(bool value);
    bool blink() const { return blink_; }
    void setBlink(bool blink);
    int interval() const { return interval_; }
    void setInterval(int ms);

    // True while the on-colour shows; blinking turns it on and off.
    bool isLit() const { return value_ && phaseOn_; }
    QColor shownColor() const { return isLit() ? trueColor_ : falseColor_; }

    QSize sizeHint() const override { return {16, 16}; }

  signals:
    void litChanged(bool lit);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void setPhase(bool on);
    void updateTimer();

    QTimer* blinkTimer_;
    QColor trueColor_ = SendingColor;
    QColor falseColor_ = OffColor;
    bool value_ = false;
    bool blink_ = true;
    int interval_ = 1000;
    bool phaseOn_ = true;
    State state_ = State::Off;
};
