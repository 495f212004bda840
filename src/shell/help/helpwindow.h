#pragma once
// The program's help window: the help pages with Back, Forward and Contents, never modal.

#include <QWidget>

class QTextBrowser;
class QToolButton;
class QUrl;

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows `page`, brings the window to the front and keeps the pages seen before for Back.
    void showPage(const QUrl& page);

    QTextBrowser* browser() const { return browser_; }

  private:
    void updateTitle();

    QTextBrowser* browser_;
    QToolButton* back_;
    QToolButton* forward_;
    QToolButton* contents_;
};
