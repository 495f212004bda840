// The site box loads the profile named by its text into the test-site record at every
// change the user makes: each keystroke, and each pick from the list.
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <QDir>

#include "editorfixture.h"
#include "messagelog.h"

namespace {

class SiteBoxTest : public EditorTest {
  protected:
    void SetUp() override {
        workspace.writeProfileList({"Alpha Site", "Beta"});
        workspace.writeProfileTitles({{"A", "Title of A"},
                                      {"Abc", "Title of Abc"},
                                      {"Alpha Site", "Title of Alpha Site"},
                                      {"A?", "Stand-in must not match"}});
        showWindow();
        pages()->setCurrentIndex(3);
        siteBox = control<QComboBox>("ComboBox1");
        QTest::mouseClick(siteBox->lineEdit(), Qt::LeftButton);
        siteBox->lineEdit()->selectAll();
    }

    QByteArray title() { return window().record().title; }

    QComboBox* siteBox = nullptr;
};

// One keystroke and what the box and the record hold after it.
struct Keystroke {
    QChar key; // a backspace for Qt::Key_Backspace
    const char* text;
    const char* title;
};

TEST_F(SiteBoxTest, EveryKeystrokeLoadsTheProfileOfTheWholeText) {
    const Keystroke strokes[] = {
        {'A', "A", "Title of A"},
        {'b', "Ab", "None Entered"}, // no such profile: the defaults
        {'c', "Abc", "Title of Abc"},
        {'\b', "Ab", "None Entered"},
        {'\b', "A", "Title of A"},
        {QChar(0x3C9), "A\u03C9", "None Entered"}, // no such character in the store
    };
    for (const Keystroke& stroke : strokes) {
        if (stroke.key == '\b') {
            QTest::keyClick(siteBox, Qt::Key_Backspace);
        } else {
            // Sent by hand: the test library types only ASCII.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, stroke.key);
            QApplication::sendEvent(siteBox, &press);
        }
        SCOPED_TRACE(stroke.text);
        EXPECT_EQ(siteBox->currentText(), QString::fromUtf8(stroke.text))
            << "typed text stays as typed, without completion";
        EXPECT_EQ(title(), stroke.title);
    }
}

TEST_F(SiteBoxTest, TypedProfileNameLoadsEveryField) {
    workspace.write("sites/tnxprofiles.tnx", "[Shop]\r\nFORWARD=http://\r\nURL=shop.example\r\n"
                                             "TITLE=The Shop\r\nDESC=Things\r\nZIP=12345\r\n");
    QTest::keyClicks(siteBox, "Shop");
    const Tform1& record = window().record();
    EXPECT_EQ(record.url, "http://shop.example");
    EXPECT_EQ(record.title, "The Shop");
    EXPECT_EQ(record.desc, QList<QByteArray>({"Things"}));
    EXPECT_EQ(record.zip, "12345");
    EXPECT_EQ(record.state, "NA");
}

TEST_F(SiteBoxTest, PickingFromTheListLoadsThatProfile) {
    QTest::keyClick(siteBox, Qt::Key_Down);
    EXPECT_EQ(siteBox->currentText(), "Alpha Site");
    EXPECT_EQ(title(), "Title of Alpha Site");
    QTest::keyClick(siteBox, Qt::Key_Down);
    EXPECT_EQ(siteBox->currentText(), "Beta");
    EXPECT_EQ(title(), "None Entered");
}

TEST_F(SiteBoxTest, ReturnAddsNoItem) {
    QTest::keyClicks(siteBox, "New Site");
    QTest::keyClick(siteBox, Qt::Key_Return);
    EXPECT_EQ(siteBox->count(), 2);
    EXPECT_EQ(siteBox->currentText(), "New Site");
}

TEST_F(SiteBoxTest, ChangesMadeByTheProgramLoadNothing) {
    siteBox->setEditText("Abc");
    siteBox->setCurrentIndex(0);
    EXPECT_EQ(window().record(), Tform1{});
}

class SiteListTest : public EditorTest {};

TEST_F(SiteListTest, ListThatCannotBeReadIsReportedWithItsPath) {
    // A folder in the list's place: a file that is there but cannot be read, even by root.
    ASSERT_TRUE(QDir(workspace.path()).mkpath("sites/tnxplist.tnx"));
    MessageLog log;

    showWindow();

    ASSERT_EQ(log.boxes().size(), 1);
    EXPECT_EQ(log.boxes()[0].kind, Messages::Kind::Error);
    EXPECT_EQ(log.boxes()[0].text,
              "Cannot open file " +
                  QDir::toNativeSeparators(workspace.filePath("sites/tnxplist.tnx")) + ".");
    EXPECT_EQ(control<QComboBox>("ComboBox1")->count(), 0);
}

} // namespace
