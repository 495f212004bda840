#pragma once
// Every message box, question and the error box go through here, so tests can answer them.

#include <QString>
#include <functional>

class QWidget;

namespace Messages {

// Caption of plain message boxes and of the error box.
inline const QString AppTitle = QStringLiteral("Tarnil EngineBuilder");

enum class Kind { Plain, Error, Question };

struct Box {
    Kind kind;
    QString caption;
    QString text;
};

// A plain box: one OK button, no icon; the application title unless a caption is given.
void show(QWidget* parent, const QString& text, const QString& caption = AppTitle);

// The error box: stop icon, application title, full stop appended by withFullStop().
void showError(QWidget* parent, const QString& message);

// A Yes/No question with the information icon. True only for Yes.
bool ask(QWidget* parent, const QString& text, const QString& caption);

// Appends "." when the last character sorts after "." (a letter or a digit, for instance).
QString withFullStop(const QString& message);

// Tests install an answerer: boxes are then not shown, the answerer sees each one,
// and its return value answers a question (true for Yes). Pass nullptr to restore.
using Answerer = std::function<bool(const Box&)>;
void setAnswerer(Answerer answerer);

} // namespace Messages
