#pragma once
// The About box: the product's picture, name and maker, and a way to the maker's home page.

#include <QDialog>

class QPixmap;

class TAbout : public QDialog {
    Q_OBJECT
  public:
    explicit TAbout(QWidget* parent = nullptr);

    // The product's picture, 265 x 89, drawn by the program.
    static QPixmap productPicture();
};
