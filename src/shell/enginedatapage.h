#pragma once
// The "Engine Data" page: the engine's name, add page, form action and method.

#include <QWidget>

class QComboBox;
class QLineEdit;

class EngineDataPage : public QWidget {
    Q_OBJECT
  public:
    // `width` is the room for the contents, which the boxes share out between them.
    explicit EngineDataPage(int width, QWidget* parent = nullptr);

    QLineEdit* const aeenginename;
    QLineEdit* const aeurl;
    QComboBox* const aemethod;
    QLineEdit* const aeaction;
};
