// The four pages of the editor: every control with its name, default, label, help topic
// and place in the tab order; the texts as they stand; nothing cut off or overlapping.
#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <map>
#include <set>

#include "editorfixture.h"
#include "engines/categories.h"
#include "files/cp1252.h"
#include "shell/help/help.h"
#include "shell/statusled.h"

namespace {

// The values are the tab indexes, counted from 0, and are passed straight to the tab widget, so
// their order must match the order of the tabs.
enum Page { EngineData, FieldTranslations, CategoryTranslations, CreateTest };

QString accessibleName(QWidget* widget) {
    // The interface can be null for a widget that has no accessible object; the result is then an
    // empty string, which fails the comparison and does not crash.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

QString accessibleDescription(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Description) : QString();
}

// The text of the label that an accessibility client finds for a box.
QString labelledBy(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (!face) return {};
    // Each relation is a pair of the related object and the kind of relation. The first pair's
    // object is the label, and no relation at all gives an empty string.
    const auto labels = face->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

// The controls of `page` that Tab stops at, in the order Tab visits them; Tab passes over
// controls on a tab page that is not in front.
QStringList tabStops(QWidget* page) {
    QStringList names;
    // Widgets already visited. The walk normally ends when it comes round to the page again; a
    // repeat ends it too, so a chain that misses the page cannot loop for ever.
    std::set<QWidget*> seen;
    for (QWidget* w = page->nextInFocusChain(); w != page && !seen.count(w);
         w = w->nextInFocusChain()) {
        seen.insert(w);
        // The focus chain runs through the whole window, so widgets outside the page are dropped
        // here. A widget with a focus proxy hands its focus on and is no stop of its own.
        // isVisibleTo asks whether the widget would show if the page did, so pages that are not in
        // front can be checked too.
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
            w->isEnabled() && w->isVisibleTo(page))
            names.append(w->objectName());
    }
    return names;
}

// What the page's labels show, an "&" standing for itself.
QStringList shownTexts(QWidget* page) {
    QStringList texts;
    // The search goes down through all levels, so labels inside nested areas are found as well.
    for (QLabel* label : page->findChildren<QLabel*>()) {
        QString text = label->text();
        // A label with a buddy uses "&" to mark its letter and needs "&&" to show one, so "A && B"
        // is read as "A & B". A label without a buddy shows its "&" as written and is left alone.
        if (label->buddy()) text.replace("&&", "&");
        texts.append(text);
    }
    return texts;
}

class PagesTest : public EditorTest {
  protected:
    QWidget* page(Page which) {
        buildPages();
        return pages()->widget(which);
    }
    void bringToFront(Page which) {
        pages()->setCurrentIndex(which);
        QApplication::processEvents();
    }
};

TEST_F(PagesTest, PagesInOrderWithTheEngineDataPageInFront) {
    showWindow();
    QTabWidget* tabs = pages();
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), "Engine Data");
    EXPECT_EQ(tabs->tabText(1), "Field Translations");
    EXPECT_EQ(tabs->tabText(2), "Category Translations");
    EXPECT_EQ(tabs->tabText(3), "Create / Test");
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(PagesTest, EngineDataPageControlsAndDefaults) {
    makeWindow();
    EXPECT_EQ(control<QLineEdit>("aeenginename")->text(), "");
    EXPECT_EQ(control<QLineEdit>("aeurl")->text(), "http://");
    EXPECT_EQ(control<QLineEdit>("aeaction")->text(), "http://");
    auto* method = control<QComboBox>("aemethod");
    EXPECT_TRUE(method->isEditable());
    EXPECT_EQ(method->currentText(), "POST");
    ASSERT_EQ(method->count(), 2);
    EXPECT_EQ(method->itemText(0), "POST");
    EXPECT_EQ(method->itemText(1), "GET");
    // The whole list is compared in order, so a control added to the page, or moved in the tab
    // order, has to be entered here as well.
    EXPECT_EQ(tabStops(page(EngineData)),
              QStringList({"aeenginename", "aeurl", "btnReadForm", "aemethod", "aeaction",
                           "aecharset", "aesession", "aefresh"}));
}

TEST_F(PagesTest, MethodAndCharsetBoxesKeepWhatIsTypedAndAddNothing) {
    showWindow();
    struct Typed {
        const char* box;
        const char* first; // an item begins with it
        const char* rest;
    };
    for (const Typed& typed : {Typed{"aemethod", "P", "UT"}, Typed{"aecharset", "u", "tf-16"}}) {
        SCOPED_TRACE(typed.box);
        auto* box = control<QComboBox>(typed.box);
        const int items = box->count();
        EXPECT_EQ(box->completer(), nullptr);
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box, typed.first);
        EXPECT_EQ(box->currentText(), typed.first) << "no completion to an item";
        QTest::keyClicks(box, typed.rest);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->currentText(), QString(typed.first) + typed.rest);
        EXPECT_EQ(box->count(), items);
    }
}

TEST_F(PagesTest, FieldTranslationsPageInTabOrder) {
    makeWindow();
    // In tab order, which does not follow the numbers: after Edit8 it goes from Edit16 down to
    // Edit10. Edit9 is absent because it is one of the category boxes.
    const QStringList boxes = {"Edit1",  "Edit2",  "Edit3",  "Edit4",  "Edit5",
                               "Edit6",  "Edit7",  "Edit8",  "Edit16", "Edit15",
                               "Edit14", "Edit13", "Edit12", "Edit11", "Edit10"};
    for (const QString& name : boxes) {
        // The Latin-1 copy lives until the end of this statement, long enough for the lookup by
        // name.
        auto* box = control<QLineEdit>(name.toLatin1().constData());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "") << name.toStdString();
        EXPECT_EQ(box->width(), 220) << name.toStdString();
    }
    auto* extras = control<QListWidget>("extralist");
    EXPECT_EQ(extras->count(), 0);
    EXPECT_EQ(extras->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(control<QAbstractButton>("Button4")->text(), "Add");
    EXPECT_EQ(control<QAbstractButton>("Button5")->text(), "Delete");
    // The fifteen boxes come first, then the list of additional fields and its two buttons.
    EXPECT_EQ(tabStops(page(FieldTranslations)),
              boxes + QStringList({"extralist", "Button4", "Button5"}));
}

TEST_F(PagesTest, FieldBoxesStandInTwoColumnsWithTheirLabelsBeside) {
    showWindow();
    bringToFront(FieldTranslations);
    // The two columns together hold the same fifteen boxes, in the same order, as the tab order:
    // down the left column, then down the right one.
    const QStringList left = {"Edit1", "Edit2", "Edit3", "Edit4",  "Edit5",
                              "Edit6", "Edit7", "Edit8", "Edit16", "Edit15"};
    const QStringList right = {"Edit14", "Edit13", "Edit12", "Edit11", "Edit10"};
    for (const QStringList& column : {left, right}) {
        // Reset for each column, so the first box of the right column is not compared with the
        // last one of the left.
        QLineEdit* above = nullptr;
        for (const QString& name : column) {
            auto* box = control<QLineEdit>(name.toLatin1().constData());
            if (above) {
                // One column means the same left edge to the pixel, while the distance between
                // rows may vary.
                EXPECT_EQ(box->x(), above->x()) << name.toStdString();
                EXPECT_GT(box->y(), above->y()) << name.toStdString();
            }
            above = box;
        }
    }
    // The boxes are 220 wide, so the right column has to start beyond the right edge of the left
    // one.
    EXPECT_GT(control<QLineEdit>("Edit14")->x(), control<QLineEdit>("Edit1")->x() + 220);
    EXPECT_EQ(control<QLineEdit>("Edit14")->y(), control<QLineEdit>("Edit1")->y());
    auto* extras = control<QListWidget>("extralist");
    EXPECT_EQ(extras->x(), control<QLineEdit>("Edit10")->x());
    EXPECT_GT(extras->y(), control<QLineEdit>("Edit10")->y());
    EXPECT_GE(extras->width(), 217);
    EXPECT_GE(extras->height(), 81);
    // The list's last row of pixels is y + height - 1: at y 100 and 81 high it ends on row 180, so
    // the button may start at 181 or lower.
    EXPECT_GT(control<QWidget>("Button4")->y(), extras->y() + extras->height() - 1);
}

TEST_F(PagesTest, CreateTestPageControlsAndDefaults) {
    showWindow();
    bringToFront(CreateTest);
    // The engine label: a fixed area of two lines; a long name wraps and the rest is cut.
    auto* label = control<QLabel>("Label178");
    EXPECT_EQ(label->text(), "None Loaded");
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->width(), 121);
    // The limits are taken from the label's own font, so the two-line check holds whatever font is
    // in use.
    const int line = label->fontMetrics().lineSpacing();
    EXPECT_GE(label->height(), 2 * line);
    EXPECT_LT(label->height(), 3 * line);
    // Long enough to need more than two lines at this width; neither the width nor the height may
    // give way to it.
    label->setText("An Engine Name So Long That It Takes Many Lines To Show In Full");
    EXPECT_EQ(label->width(), 121);
    EXPECT_LT(label->height(), 3 * line);
    // Listed from top to bottom, as the loop checks that each button stands below the one before.
    const std::pair<const char*, const char*> buttons[] = {{"btn2", "Load Engine"},
                                                           {"btn3", "Save Engine"},
                                                           {"btn4", "Delete Engine"},
                                                           {"btn1", "Test Engine"},
                                                           {"ExplorerButton1", "Cancel Test"}};
    QWidget* above = nullptr;
    for (const auto& [name, text] : buttons) {
        auto* button = control<QToolButton>(name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), text);
        // Tab reaches it; a click does not give it the focus.
        EXPECT_EQ(button->focusPolicy(), Qt::TabFocus) << name;
        EXPECT_TRUE(button->autoRaise()) << name;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << name;
        EXPECT_FALSE(button->icon().isNull()) << name;
        EXPECT_GE(button->minimumWidth(), 121) << name;
        EXPECT_GE(button->minimumHeight(), 52) << name;
        if (above) EXPECT_GT(button->y(), above->y()) << name << " stands below the one before";
        above = button;
    }
    auto* site = control<QComboBox>("ComboBox1");
    EXPECT_TRUE(site->isEditable());
    // With no completer and no inserting, text typed into the site box stays as typed and adds no
    // entry.
    EXPECT_EQ(site->completer(), nullptr);
    EXPECT_EQ(site->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(site->currentText(), "Select a site to test with");
    EXPECT_GE(site->minimumWidth(), 305);
    EXPECT_EQ(control<StatusLed>("Led")->size(), QSize(16, 16));
    EXPECT_NE(control<QTextBrowser>("viewer"), nullptr);
    // ExplorerButton1 is absent because it is disabled while no test runs, and tabStops passes
    // over disabled controls.
    EXPECT_EQ(tabStops(page(CreateTest)),
              QStringList({"ComboBox1", "btn2", "btn3", "btn4", "btn1", "viewer", "replyTabBar"}));
}

TEST_F(PagesTest, ViewerFillsItsPanel) {
    showWindow();
    bringToFront(CreateTest);
    auto* viewer = control<QTextBrowser>("viewer");
    QWidget* panel = viewer->parentWidget();
    // Up to 4 pixels may be lost to the panel's edges in each direction.
    EXPECT_GE(viewer->width(), panel->width() - 4);
    EXPECT_GE(viewer->height(), panel->height() - 4);
    // Filling a panel proves little if the panel itself is flat, so the viewer also needs a height
    // of its own.
    EXPECT_GT(viewer->height(), 150);
}

TEST_F(PagesTest, HelpTopicsSitOnTheirControls) {
    makeWindow();
    // The topic that must be found for each control, whether it is set on the control or on what
    // holds it.
    const std::pair<const char*, int> topics[] = {
        {"aeenginename", 1007}, {"aemethod", 1012}, {"aeurl", 1026},   {"aeaction", 1027},
        {"Edit1", 1010},        {"Edit8", 1010},    {"Edit16", 1010},  {"Edit10", 1010},
        {"extralist", 1000},    {"Button4", 1000},  {"Button5", 1000}, {"viewer", 1017},
        {"ComboBox1", 1019},    {"Edit9", 1003},    {"Edit156", 1003}};
    for (const auto& [name, topic] : topics)
        EXPECT_EQ(helpContextFor(control<QWidget>(name)), topic) << name;
    // The category boxes take their topic from the area that holds them.
    EXPECT_FALSE(control<QWidget>("Edit9")->property(HelpContextProperty).isValid());
    // 0 is the answer when no topic is found.
    for (const char* none : {"Label178", "Led", "btn1", "btn2", "btn3", "btn4", "ExplorerButton1"})
        EXPECT_EQ(helpContextFor(control<QWidget>(none)), 0) << none;
}

TEST_F(PagesTest, EveryBoxIsLabelledAndTheRestSayWhatTheyAre) {
    makeWindow();
    const std::pair<const char*, const char*> labels[] = {{"aeenginename", "Engine Name"},
                                                          {"aeurl", "URL for Engine Additions"},
                                                          {"aemethod", "Method"},
                                                          {"aeaction", "URL to Form Action"},
                                                          {"Edit1", "URL"},
                                                          {"Edit2", "Title"},
                                                          {"Edit3", "Description"},
                                                          {"Edit4", "Category"},
                                                          {"Edit5", "Keywords"},
                                                          {"Edit6", "Name"},
                                                          {"Edit7", "E-Mail"},
                                                          {"Edit8", "Company"},
                                                          {"Edit16", "Address"},
                                                          {"Edit15", "City"},
                                                          {"Edit14", "State"},
                                                          {"Edit13", "Zip"},
                                                          {"Edit12", "Country"},
                                                          {"Edit11", "Phone"},
                                                          {"Edit10", "Fax"},
                                                          {"ComboBox1", "Site to test with:"},
                                                          {"aecharset", "Form charset:"},
                                                          {"aefresh", "Fields fetched fresh:"}};
    for (const auto& [name, expected] : labels) {
        QWidget* box = control<QWidget>(name);
        // Asks for the relation and not for the buddy, so it tests what a screen reader is given.
        EXPECT_EQ(labelledBy(box), expected) << name;
        // Combo boxes name themselves by their text on this platform and leave the
        // label to the relation; edit boxes take their label as their name.
        if (qobject_cast<QLineEdit*>(box)) EXPECT_EQ(accessibleName(box), expected) << name;
    }
    // These have no label beside them that names them, so the name has to come from the control
    // itself.
    const std::pair<const char*, const char*> unlabelled[] = {{"extralist", "Additional fields"},
                                                              {"Led", "Transfer light"},
                                                              {"viewer", "Engine reply"},
                                                              {"Label178", "None Loaded"}};
    for (const auto& [name, expected] : unlabelled)
        EXPECT_EQ(accessibleName(control<QWidget>(name)), expected) << name;
    // The name of this label is its text, which changes with the engine, so the description has to
    // say what the text stands for.
    EXPECT_EQ(accessibleDescription(control<QWidget>("Label178")), "Engine in hand");
    EXPECT_EQ(accessibleDescription(control<QWidget>("Led")), "off");
}

TEST_F(PagesTest, TextsStandAsWritten) {
    makeWindow();
    // Compared letter by letter, double blanks and spelling included, so a change of wording on a
    // page has to be made here too. Neighbouring literals join into one text; a comma starts the
    // next.
    const std::pair<Page, QStringList> texts[] = {
        {EngineData,
         {"Engine Data",
          "It is very important that the data you enter on this page is 100% accurate.  If you "
          "are unsure about the data for the engine you are working with, we suggest that you "
          "go to the site with your web browser and view the source.",
          "This will help assure that you get accurate data so that you can build a successful "
          "engine configuration,",
          "Engine Name",
          "Enter a name which you will use to identify this engine.  Use Alpha Numeric "
          "Characters only.",
          "URL for Engine Additions",
          "Enter the full URL to the page that accepts additions for this engine or directory.  "
          "For example, if you would manually add this site from a web browser, what page would "
          "you be on while filling out the form?",
          "Method", "Select the method used by this engine or directory for its form processing.",
          "URL to Form Action",
          "Enter the full URL to the form action that will process the submissions to this "
          "engine.  This is *not* the web page for the engine.  Usually this will be the cgi, "
          "perl or exe that processes the form."}},
        {FieldTranslations,
         {"Field Translations",
          "Each engine and directory has it's own names for the basic fields.  For example, what "
          "we call 'URL' in our program may be called ''LINK' in the engine you are "
          "configuring.  Enter the translations on this page.",
          "Addl. Fields"}},
        {CategoryTranslations,
         {"Category Translations",
          "Each engine has it's own set of categories that it will accept entries for.  More "
          "often than not, Tarnil categories will not match the engine's categories.",
          "Here you will tell Tarnil which of the engine's available categories should be used "
          "if the Tarnil category selected is not available.",
          "Example:  if the user seects a category of 'Automotive => Audio', but this engine's "
          "cosest matching category is 'Automobile', you would enter the following: Automotive "
          "=> Audio=Automobiles."}},
        {CreateTest, {"Engine:", "Site to test with:"}},
    };
    for (const auto& [which, expected] : texts) {
        // The expected texts need not be all there are: the labels of the field boxes, such as
        // "Title", stand on the second page and are not listed for it.
        const QStringList shown = shownTexts(page(which));
        for (const QString& text : expected)
            EXPECT_TRUE(shown.contains(text)) << text.toStdString();
    }
}

TEST_F(PagesTest, CategoryRowsFollowTheTable) {
    showWindow();
    bringToFront(CategoryTranslations);
    QStringList order;
    // 0 means not measured yet; the second row sets it, and later rows must match it.
    int pitch = 0;
    // -1 means not measured yet; the first row sets it.
    int labelsEnd = -1;
    QLineEdit* above = nullptr;
    for (int index = 0; index < Categories::Count; ++index) {
        const char* name = Categories::boxName(index);
        auto* box = control<QLineEdit>(name);
        ASSERT_NE(box, nullptr);
        // Collects the box names in the order of the table, which has to be the tab order as well,
        // as checked after the loop.
        order.append(name);
        // The table holds its names in the Windows-1252 code page, so they are converted before
        // they are compared with what Qt shows.
        const QString category = fromCp1252(Categories::name(index));
        EXPECT_EQ(box->text(), "");
        EXPECT_EQ(box->width(), 329) << name;
        EXPECT_EQ(accessibleName(box), category) << name;
        QLabel* label = nullptr;
        // A label is tied to its box by its buddy, not by its name or place, so all labels beside
        // the box are searched for the one that points to it.
        for (QLabel* candidate : box->parentWidget()->findChildren<QLabel*>())
            if (candidate->buddy() == box) label = candidate;
        ASSERT_NE(label, nullptr) << name;
        // As plain text, no character of a category name can be read as markup.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // The label has a buddy, so a single "&" would vanish and underline the next letter; a
        // name with "A & B" has to be stored as "A && B".
        EXPECT_EQ(label->text(), QString(category).replace("&", "&&")) << "shows & as &";
        EXPECT_TRUE(label->alignment() & Qt::AlignRight);
        // right() is the last column of pixels inside the label, so a value below the box's x
        // means the two do not touch the same column.
        const int end = label->geometry().right();
        EXPECT_LT(end, box->x()) << name;
        EXPECT_GE(label->width(), label->minimumSizeHint().width()) << name;
        if (labelsEnd < 0) labelsEnd = end;
        EXPECT_EQ(end, labelsEnd) << "labels end in one line: " << name;
        if (above) {
            EXPECT_EQ(box->x(), above->x()) << name;
            // With rows at 0, 26 and 52 the pitch is 26 and each later step has to be 26; a row at
            // 80 would then fail.
            if (pitch == 0) pitch = box->y() - above->y();
            EXPECT_EQ(box->y() - above->y(), pitch) << name;
        }
        above = box;
    }
    // This also fails if the table gave fewer than two rows, as the pitch would still be 0.
    EXPECT_GE(pitch, 24);
    // The list holds nothing but the boxes, so the scroll area around them must not be a tab stop
    // itself.
    EXPECT_EQ(tabStops(page(CategoryTranslations)), order);
    auto* area = control<QScrollArea>("categoryRows");
    EXPECT_GE(area->width(), 569);
    EXPECT_GE(area->height(), 209);
    EXPECT_TRUE(area->isAncestorOf(control<QWidget>("Edit156")));
}

// Nothing is cut off or overlaps: each control has at least the room it asks for, lies
// inside what holds it, and controls side by side do not cover each other.
void expectLaidOutCleanly(QWidget* container) {
    const QString where = container->objectName();
    QWidgetList placed;
    // Looks at direct children and goes no deeper; the test below passes the nested containers in
    // one by one.
    for (QObject* child : container->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Hidden widgets take no room, and the geometry of a window of its own is given on the
        // screen and not inside this container.
        if (!widget || !widget->isVisible() || widget->isWindow()) continue;
        placed.append(widget);
        const QString name =
            widget->metaObject()->className() + QString(" ") + widget->objectName();
        const QSize least = widget->minimumSizeHint();
        // An invalid hint means that the widget asks for no least size.
        if (least.isValid()) {
            EXPECT_GE(widget->width(), least.width()) << name.toStdString();
            EXPECT_GE(widget->height(), least.height()) << name.toStdString();
        }
        // The height a wrapped label needs depends on the width it was given. Label178 is left out
        // because it is meant to cut long names after two lines.
        if (auto* label = qobject_cast<QLabel*>(widget);
            label && label->wordWrap() && label->objectName() != "Label178")
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << label->text().toStdString();
        else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->wordWrap())
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        // The contents of a scroll area may be larger than the part in view, so they are not held
        // to its edges.
        if (!qobject_cast<QAbstractScrollArea*>(container) &&
            container->objectName() != "qt_scrollarea_viewport")
            EXPECT_TRUE(container->rect().contains(widget->geometry()))
                << name.toStdString() << " lies outside its container";
    }
    // Starting j behind i compares each pair once and no widget with itself. Widgets that merely
    // touch do not intersect: columns 0 to 9 and 10 to 19 have no pixel in common.
    for (int i = 0; i < placed.size(); ++i)
        for (int j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(placed[i]->geometry().intersects(placed[j]->geometry()))
                << placed[i]->objectName().toStdString() << " overlaps "
                << placed[j]->objectName().toStdString();
}

TEST_F(PagesTest, NothingIsCutOffOrOverlapsAtTheStartingSize) {
    showWindow();
    for (Page which : {EngineData, FieldTranslations, CategoryTranslations, CreateTest}) {
        bringToFront(which);
        QWidget* shown = page(which);
        // Adds the tab's title to a failure in this round, as the same checks run for all four
        // pages.
        SCOPED_TRACE(pages()->tabText(which).toStdString());
        // The page's geometry is relative to its parent inside the tab widget, so it is moved into
        // the tab widget's coordinates before the two are compared.
        EXPECT_TRUE(pages()->rect().contains(
            shown->geometry().translated(shown->parentWidget()->mapTo(pages(), QPoint()))));
        QWidgetList containers{shown};
        for (QWidget* widget : shown->findChildren<QWidget*>()) {
            const QByteArray kind = widget->metaObject()->className();
            // The exact class name is wanted here: plain widgets and frames are containers, while
            // a label or a list, though derived from QFrame, has inner parts that are its own
            // affair.
            if (widget->isVisible() && (kind == "QWidget" || kind == "QFrame"))
                containers.append(widget);
        }
        for (QWidget* container : containers)
            expectLaidOutCleanly(container);
    }
}

// Maximised, the reply and the Exchange tab take the room; the boxes of the editor's pages
// keep their size and place.
TEST_F(PagesTest, TheReplyGrowsWithTheWindowAndTheBoxesKeepTheirPlaces) {
    showWindow();
    const char* boxes[] = {"aeenginename", "aeurl",     "aeaction", "aecharset",
                           "Edit1",        "Edit10",    "extralist", "Edit9"};
    // Keyed by string, so that names are compared by their letters and not by their addresses.
    std::map<std::string, QRect> before;
    // The place is measured from the window, so a shift of a widget that holds the box is noticed
    // as well as a shift of the box.
    auto place = [this](const char* name) {
        QWidget* box = control<QWidget>(name);
        return QRect(box->mapTo(&window(), QPoint()), box->size());
    };
    for (Page which : {EngineData, FieldTranslations, CategoryTranslations}) {
        bringToFront(which);
        // The array mixes the boxes of three pages; a box is measured while its own page is in
        // front and so laid out.
        for (const char* name : boxes)
            if (page(which)->isAncestorOf(control<QWidget>(name))) before[name] = place(name);
    }
    // The viewer is measured on its page in front as well, before the window grows, to have a size
    // to compare with.
    bringToFront(CreateTest);
    auto* viewer = control<QTextBrowser>("viewer");
    const QSize viewerBefore = viewer->size();
    const QSize startSize = window().size();

    // 500 wider and 350 higher, well above the growth asked for below.
    window().resize(startSize + QSize(500, 350));
    QApplication::processEvents();

    for (Page which : {EngineData, FieldTranslations, CategoryTranslations}) {
        bringToFront(which);
        for (const char* name : boxes)
            if (page(which)->isAncestorOf(control<QWidget>(name)))
                EXPECT_EQ(place(name), before[name]) << name;
    }
    // All eight names must have been found on one of the three pages; a name on none of them would
    // have been skipped by both loops without a word.
    EXPECT_EQ(before.size(), std::size(boxes));
    bringToFront(CreateTest);
    // At least 450 of the 500 and 300 of the 350 must reach the viewer; the rest is leeway for the
    // layout.
    EXPECT_GE(viewer->width(), viewerBefore.width() + 450);
    EXPECT_GE(viewer->height(), viewerBefore.height() + 300);

    control<QTabWidget>("replyTabs")->setCurrentIndex(1);
    QApplication::processEvents();
    auto* splitter = control<QSplitter>("exchangeSplitter");
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_EQ(splitter->widget(0), control<QWidget>("testList"));
    auto* details = control<QWidget>("exchangeText");
    // The details share the new width with the history beside them, so less growth is asked for
    // than from the viewer.
    EXPECT_GE(details->width(), viewerBefore.width() + 200);
    EXPECT_GE(details->height(), viewerBefore.height() + 250);
    // The bar between the history and the details moves.
    const int listWidth = splitter->sizes().at(0);
    // What one side gains the other loses, so the sum stays the same and the splitter has no
    // reason to scale the sizes.
    splitter->setSizes({listWidth + 100, splitter->sizes().at(1) - 100});
    // The list takes the full 100 pixels; a fixed or greatest width on either side would show up
    // here.
    EXPECT_EQ(control<QWidget>("testList")->width(), listWidth + 100);
}

} // namespace
