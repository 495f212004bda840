#pragma once
// A place in the page control for a page that is built the first time it is shown or its
// controls are needed: start-up builds only the page it shows.

#include <QWidget>
#include <functional>

class QGridLayout;

class PageSlot : public QWidget {
  public:
    // How the page sits in the slot: a pinned page keeps the size it asks for in the top
    // left corner; a growing one fills the slot.
    enum class Placing { Pinned, Growing };

    PageSlot(Placing placing, std::function<QWidget*()> build, QWidget* parent = nullptr);
    // Places a page that is built already.
    PageSlot(Placing placing, QWidget* page, QWidget* parent = nullptr);

    // Builds the page if it is not there yet.
    void build();
    bool isBuilt() const { return !build_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void place(QWidget* page);

    Placing placing_;
    QGridLayout* layout_;
    std::function<QWidget*()> build_;
};
