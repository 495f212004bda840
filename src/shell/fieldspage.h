#pragma once
// The "Field Translations" page: the engine's names for the fifteen standard fields
// and the extra fields list with its Add and Delete buttons.

#include <QWidget>
#include <array>

#include "engines/enginefile.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class FieldTranslationsPage : public QWidget {
    Q_OBJECT
  public:
    explicit FieldTranslationsPage(int width, QWidget* parent = nullptr);

    QLineEdit* box(StandardField field) const { return boxes_[static_cast<int>(field)]; }

    QListWidget* const extralist;
    QPushButton* const Button4; // "Add"
    QPushButton* const Button5; // "Delete"

    // Text of the label beside the extra fields list.
    static const QString ExtraFieldsLabel;

  private:
    void Button4Click();
    void Button5Click();

    std::array<QLineEdit*, StandardFieldCount> boxes_{};
};
