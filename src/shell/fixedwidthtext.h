#pragma once
// Plain text wrapped at the one width it will ever have, laid out once.

#include <QLabel>
#include <QStaticText>

// Layouts ask a wrapped label for its sizes again and again, and a QLabel lays its text out
// anew for each answer and for each paint. This one lays its text out once, for its sizes and
// its paints alike, and again only when its text or font changes.
class FixedWidthText : public QLabel {
  public:
    FixedWidthText(const QString& text, int width, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The text laid out for the current text, font and width.
    const QStaticText& lines() const;

    mutable QStaticText lines_;
    mutable QFont laidOutIn_;
    mutable QSize size_;
};
