#pragma once
// Runs a handler's body so that an error escaping it is shown in the error box.

#include <QString>
#include <exception>
#include <utility>

#include "shell/messages.h"

// An expected failure carried from deep in a handler up to its guard.
class UserError : public std::exception {
  public:
    explicit UserError(QString message) : message_(std::move(message)) {}
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return "UserError"; }

  private:
    QString message_;
};

// Errors never cross Qt's event loop: every handler runs its body through this.
template <class Body> void guarded(QWidget* parent, Body&& body) {
    try {
        std::forward<Body>(body)();
    } catch (const UserError& error) {
        Messages::showError(parent, error.message());
    } catch (const std::exception& error) {
        Messages::showError(parent, QString::fromLocal8Bit(error.what()));
    }
}
