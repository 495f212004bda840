/*
 * Routes each message to the installed answerer or, without one, to a modal QMessageBox that
 * blocks until it is closed. The answerer gets the final text, full stop included, and its return
 * value counts only in ask().
 */
#include "shell/messages.h"

#include <QMessageBox>

namespace Messages {
namespace {

Answerer& answerer() {
    static Answerer instance;
    return instance;
}

} // namespace

void setAnswerer(Answerer a) {
    answerer() = std::move(a);
}

QString withFullStop(const QString& message) {
    // Compares character codes: "Disk full" gains a stop, while "Done.", "Done!" and "(none)" stay
    // as they are, since "!" and ")" sort before ".".
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

void show(QWidget* parent, const QString& text, const QString& caption) {
    if (answerer()) {
        answerer()({Kind::Plain, caption, text});
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void showError(QWidget* parent, const QString& message) {
    const QString text = withFullStop(message);
    if (answerer()) {
        answerer()({Kind::Error, AppTitle, text});
        return;
    }
    QMessageBox box(QMessageBox::Critical, AppTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

bool ask(QWidget* parent, const QString& text, const QString& caption) {
    if (answerer()) return answerer()({Kind::Question, caption, text});
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    return box.exec() == QMessageBox::Yes;
}

} // namespace Messages
