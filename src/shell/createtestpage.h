#pragma once
// The "Create / Test" page: the engine label, the five command buttons, the site box,
// the transfer light and the engine's reply, as a page and as the exchange on the wire.

#include <QWidget>

#include "files/listfile.h"

class ExchangeView;
class QComboBox;
class QLabel;
class QTabWidget;
class QToolButton;
class ReplyViewer;
class SiteNamesModel;
class StatusLed;

class CreateTestPage : public QWidget {
    Q_OBJECT
  public:
    explicit CreateTestPage(QWidget* parent = nullptr);

    // Replaces the site box's list. The list is a model of its own: a profile list may hold
    // millions of names, far too many to add as items one by one.
    void setSiteNames(ListLines names);

    QLabel* const Label178;             // the engine label
    QToolButton* const btn2;            // "Load Engine"
    QToolButton* const btn3;            // "Save Engine"
    QToolButton* const btn4;            // "Delete Engine"
    QToolButton* const btn1;            // "Test Engine"
    QToolButton* const ExplorerButton1; // "Cancel Test"
    QComboBox* const ComboBox1;         // the site box
    StatusLed* const Led;
    ReplyViewer* const viewer;
    ExchangeView* const exchangeView;
    QTabWidget* const replyTabs; // "Page" and "Exchange", the tabs under the reply

  private:
    SiteNamesModel* siteNames_;
};
