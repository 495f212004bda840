#pragma once
// The Add Extra Fields dialog: asks for one extra field's name and default value.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TExtraFields : public QDialog {
    Q_OBJECT
  public:
    explicit TExtraFields(QWidget* parent = nullptr);

    // The entry for the extra fields list: the name, a comma and the value, as typed.
    QString entry() const;

    QLineEdit* const extraname;
    QLineEdit* const extravalue;
    QPushButton* const BitBtn1; // "OK"
    QPushButton* const BitBtn2; // "Cancel"

    void setVisible(bool visible) override;
};
