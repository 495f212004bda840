#pragma once
// A fresh workspace and a fresh editor window per test; no window may outlive the test.

#include <QApplication>
#include <QTabWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "shell/categoriespage.h"
#include "shell/tmain.h"
#include "workspace.h"

class EditorTest : public ::testing::Test {
  protected:
    void TearDown() override;

    // Makes the window; a test that needs a site store writes it first.
    Tmain& makeWindow();
    // Makes, shows and activates the window, so that the focus moves as for a user.
    Tmain& showWindow();

    Tmain& window() { return *window_; }
    QTabWidget* pages() const;

    // The control named `name` in the editor; fails the test when there is none. A control
    // of a page the window builds on first use is reached through the window's accessors.
    template <class T> T* control(const char* name) const {
        T* found = window_->findChild<T*>(QLatin1String(name));
        if (!found) {
            buildPages();
            found = window_->findChild<T*>(QLatin1String(name));
        }
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Builds what the window builds on first use: the pages behind the first, the category rows.
    void buildPages() const;

    Workspace workspace;

  private:
    std::unique_ptr<Tmain> window_;
};

// Runs `action` on the modal dialog that the code after this call opens, once it shows.
// The dialog is rejected when `action` leaves it open, so a test cannot hang on it.
void whenModalShows(std::function<void(QWidget* dialog)> action);

// Top-level windows still on screen.
QWidgetList visibleWindows();
