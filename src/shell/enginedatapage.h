#pragma once
// The "Engine Data" page: the engine's name, add page, form action and method, the form's
// charset and whether a test opens the add page first.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class EngineDataPage : public QWidget {
    Q_OBJECT
  public:
    // `width` is the room for the contents, which the boxes share out between them.
    explicit EngineDataPage(int width, QWidget* parent = nullptr);

    QLineEdit* const aeenginename;
    QLineEdit* const aeurl;
    QComboBox* const aemethod;
    QLineEdit* const aeaction;
    QPushButton* const btnReadForm; // "Read Form": proposes the definition from the add page
    QComboBox* const aecharset;     // the form's charset; empty for Windows-1252
    QCheckBox* const aesession;     // "Open the add page first"
    QLineEdit* const aefresh;       // fields whose values a test takes from the add page
};
