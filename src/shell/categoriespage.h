#pragma once
// The "Category Translations" page: one box per entry of the category table.

#include <QWidget>
#include <array>

#include "engines/categories.h"

class QLineEdit;
class QScrollArea;

class CategoryTranslationsPage : public QWidget {
    Q_OBJECT
  public:
    explicit CategoryTranslationsPage(QWidget* parent = nullptr);

    // Room for the contents of a page: the rows may need more than the given size.
    int contentWidth() const { return contentWidth_; }

    // The box of the row for a category index from 0 to 142.
    QLineEdit* box(int index) const { return boxes_[index]; }

  private:
    QScrollArea* rowsArea_;
    int contentWidth_ = 0;
    std::array<QLineEdit*, Categories::Count> boxes_{};
};
