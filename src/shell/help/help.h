#pragma once
// The program's help: pages per help context number, F1, and the three Help menu commands.

#include <QList>
#include <QUrl>

class HelpWindow;
class QMainWindow;
class QWidget;

// Name of the dynamic property through which a control names its help topic.
inline constexpr char HelpContextProperty[] = "helpContext";

// Connects the actions "actionHelp", "actionHomePage" and "actionAbout" of `window` and makes
// F1 in it, and in the dialogs it owns, open the focused control's topic. Call once per window,
// after its actions exist.
void installHelp(QMainWindow* window);

// The help context of `widget`, asking its containers outward up to its window; 0 for none.
int helpContextFor(const QWidget* widget);

// The context numbers that have a page of their own.
QList<int> helpTopics();

QUrl helpContentsUrl();
// The page of `context`; the contents page for a number without a page.
QUrl helpTopicUrl(int context);

void showHelpContents();
void showHelpTopic(int context);

// The help window if it has been opened, else nullptr. There is one for the whole program.
HelpWindow* existingHelpWindow();

// Shows the About box modally over `parent`; it is freed when it closes.
void showAbout(QWidget* parent);
