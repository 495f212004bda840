#pragma once
// The "Category Translations" page: one box per entry of the category table.

#include <QWidget>
#include <array>

#include "engines/categories.h"

class QLineEdit;
class QScrollArea;

// The 143 rows are built when the page is first shown or a box is first asked for: until
// then a stand-in of their size holds their place, so the page has its size from the start.
class CategoryTranslationsPage : public QWidget {
    Q_OBJECT
  public:
    explicit CategoryTranslationsPage(QWidget* parent = nullptr);

    // Room for the contents of a page: the rows may need more than the given size. The
    // other pages take the same width, so it is known without building this page.
    static int contentWidth();

    // The box of the row for a category index from 0 to 142; builds the rows if need be.
    QLineEdit* box(int index);
    // Whether the rows are there; before, every box is empty.
    bool rowsBuilt() const { return boxes_[0] != nullptr; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildRows();

    QScrollArea* rowsArea_;
    std::array<QLineEdit*, Categories::Count> boxes_{};
};
