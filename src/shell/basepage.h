#pragma once
// Building blocks shared by the editor's pages and dialogs: panels, headings, wrapped texts.

#include <QFrame>
#include <QString>
#include <QStringList>

#include "shell/help/helptopics.h"

class QLabel;
class QVBoxLayout;

namespace PageParts {

// Gives a control its help topic number (the property that help reads).
void setHelpContext(QWidget* widget, HelpTopic topic);

// Puts a window in the middle of its screen's free area.
void centerOnScreen(QWidget* window);

// A bevelled panel; `Raised` for the frames around texts, `Sunken` for the inset panels.
QFrame* panel(QFrame::Shadow shadow, QWidget* parent = nullptr);

// Bold text in the window font, as the pages head their frames.
QLabel* heading(const QString& text, QWidget* parent = nullptr);

// Text wrapped into a fixed width, always tall enough to show every line.
QLabel* wrappedText(const QString& text, int width, QWidget* parent = nullptr);

// A label that names `buddy`: it gives the box its accessible name, and an "&" in
// the text stays an "&" on screen.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent = nullptr);

// The text of the label that names `box`, as the user sees it; empty when none does.
QString labelFor(const QWidget* box);

// Lets every line edit below `root` hold text of any length: Qt's default limit of 32,767
// characters would cut stored values on load and refuse what is typed past it.
void liftLengthLimits(QWidget* root);

// Margin around the contents of a page.
inline constexpr int PageMargin = 6;

// Width for the contents of a page in a page control of the given width, which the
// platform's font may make larger.
int contentWidth(int pageControlWidth = 593);

// The raised frame across the top of a page, `width` wide: a heading and paragraphs.
QFrame* pageHeader(const QString& title, const QStringList& paragraphs, int width);

} // namespace PageParts
