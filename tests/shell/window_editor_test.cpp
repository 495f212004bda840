// The editor as an engine definition: filling and reading every box, the boxes a character
// outside Windows-1252 is reported for, and Clear all Fields.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "editorfixture.h"
#include "files/cp1252.h"
#include "messagelog.h"
#include "samples.h"

namespace {

// Returns the item texts from top to bottom, so one comparison with a QStringList checks number,
// order and duplicates together.
QStringList entries(const QListWidget* list) {
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result.append(list->item(row)->text());
    return result;
}

class EditorContentsTest : public EditorTest {
  protected:
    void SetUp() override { showWindow(); }
    // Reads line edits only; aemethod is a combo box and is looked up with its own type where it
    // is needed.
    QString boxText(const char* name) { return control<QLineEdit>(name)->text(); }
};

TEST_F(EditorContentsTest, FilledEditorReadsBackTheSameDefinition) {
    const EngineDefinition engine = Samples::editorEngine();
    window().fillEditor(engine);
    // The marker shows that a successful read leaves the out parameter alone. An empty string
    // could not tell "not written" from "cleared".
    QString bad = "untouched";
    const std::optional<EngineDefinition> read = window().readEditor(&bad);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, engine);
    EXPECT_EQ(bad, "untouched");
}

TEST_F(EditorContentsTest, EachValueLandsInItsOwnBox) {
    window().fillEditor(Samples::editorEngine());
    EXPECT_EQ(boxText("aeenginename"), QString::fromUtf8("Café Search"));
    EXPECT_EQ(boxText("aeurl"), QString::fromUtf8("http://add.example/€"));
    EXPECT_EQ(control<QComboBox>("aemethod")->currentText(), "GET");
    EXPECT_EQ(boxText("aeaction"), "http://add.example/cgi-bin/add.pl");
    // The pairs are spelled out because the box numbers are not consecutive: they jump from Edit8
    // to Edit10, Edit9 being a category box.
    const std::pair<StandardField, const char*> fieldBoxes[] = {
        {StandardField::Url, "Edit1"},      {StandardField::Title, "Edit2"},
        {StandardField::Desc, "Edit3"},     {StandardField::Category, "Edit4"},
        {StandardField::Keywords, "Edit5"}, {StandardField::Name, "Edit6"},
        {StandardField::Email, "Edit7"},    {StandardField::Company, "Edit8"},
        {StandardField::Fax, "Edit10"},     {StandardField::Phone, "Edit11"},
        {StandardField::Country, "Edit12"}, {StandardField::Zip, "Edit13"},
        {StandardField::State, "Edit14"},   {StandardField::City, "Edit15"},
        {StandardField::Address, "Edit16"}};
    // The expected text carries the number of the enum value, so two swapped boxes fail the test:
    // a field with value 3 has to show "field3ÿ". The last letter is outside ASCII and checks the
    // conversion as well.
    for (const auto& [field, box] : fieldBoxes)
        EXPECT_EQ(boxText(box), "field" + QString::number(int(field)) + QString::fromUtf8("ÿ"))
            << box;
    // The sample keeps its categories in the stored encoding, so they are converted before they
    // are compared with the text of a box.
    for (int i = 0; i < Categories::Count; ++i)
        EXPECT_EQ(boxText(Categories::boxName(i)),
                  fromCp1252(Samples::editorEngine().categories[i]))
            << Categories::boxName(i);
    // The entries appear unsplit: "," has nothing on either side of the comma, and "a,b,c" has
    // more than one comma.
    EXPECT_EQ(entries(control<QListWidget>("extralist")), QStringList({"id,42", ",", "a,b,c"}));
}

TEST_F(EditorContentsTest, FillingReplacesTheExtraFieldsAndTypedMethods) {
    EngineDefinition first = Samples::editorEngine();
    first.method = "PUT";
    window().fillEditor(first);
    EXPECT_EQ(control<QComboBox>("aemethod")->currentText(), "PUT");
    // Only the extra fields are set here, so whatever the second filling leaves over from the
    // first engine breaks the comparison at the end.
    EngineDefinition second;
    second.extraFields = {"only,one"};
    window().fillEditor(second);
    EXPECT_EQ(entries(control<QListWidget>("extralist")), QStringList({"only,one"}));
    EXPECT_EQ(control<QComboBox>("aemethod")->currentText(), "");
    // Showing "PUT" has not added it to the choices of the box.
    EXPECT_EQ(control<QComboBox>("aemethod")->count(), 2);
    // Comparing the optional with a value also covers a failed read, since an empty optional never
    // equals a value.
    EXPECT_EQ(window().readEditor(nullptr), second);
}

// A character that Windows-1252 cannot store names the box it stands in.
struct BadBoxCase {
    // Object name of the control, and also the suffix of the test name, so it has to be unique and
    // made of letters and digits.
    const char* box;
    // The text readEditor is expected to report, as UTF-8.
    const char* label;
};

// GoogleTest finds this overload through the argument type and prints the box name instead of the
// raw bytes of the struct.
void PrintTo(const BadBoxCase& box, std::ostream* out) {
    *out << box.box;
}

class BadCharacter : public EditorContentsTest, public ::testing::WithParamInterface<BadBoxCase> {};

TEST_P(BadCharacter, ReadingNamesTheBoxByItsLabel) {
    // U+2603 has no place in Windows-1252, while the letters and the blank before it do, so that
    // one character alone makes the read fail.
    const QString text = QString::fromUtf8("snow \u2603");
    // The cases cover three kinds of control, so the lookup uses the common base class and the
    // casts below pick the way to enter the text. In the list a good entry comes first, so the
    // check has to get past it to the second.
    QWidget* box = control<QWidget>(GetParam().box);
    if (auto* edit = qobject_cast<QLineEdit*>(box))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(box))
        combo->setEditText(text);
    else if (auto* list = qobject_cast<QListWidget*>(box))
        list->addItems({"fine,1", text});
    QString bad;
    EXPECT_FALSE(window().readEditor(&bad).has_value());
    EXPECT_EQ(bad, QString::fromUtf8(GetParam().label));
}

INSTANTIATE_TEST_SUITE_P(Boxes, BadCharacter,
                         ::testing::Values(BadBoxCase{"aeenginename", "Engine Name"},
                                           BadBoxCase{"aeurl", "URL for Engine Additions"},
                                           BadBoxCase{"aemethod", "Method"},
                                           BadBoxCase{"aeaction", "URL to Form Action"},
                                           BadBoxCase{"Edit2", "Title"},
                                           BadBoxCase{"Edit10", "Fax"},
                                           BadBoxCase{"Edit16", "Address"},
                                           BadBoxCase{"Edit9", "Arts & Entertainment => General"},
                                           BadBoxCase{"Edit156", "Sports => Collecting"},
                                           BadBoxCase{"extralist", "Addl. Fields"}),
                         [](const auto& info) { return std::string(info.param.box); });

TEST_F(EditorContentsTest, ClearAllFieldsEmptiesTheBoxesAndKeepsTheRest) {
    MessageLog log;
    workspace.writeProfileList({"Kept Site"});
    window().fillEditor(Samples::editorEngine());
    window().setEngineLabel("Some Engine");
    auto* siteBox = control<QComboBox>("ComboBox1");
    siteBox->setEditText("Typed Site");
    // A copy taken before the action, so the comparison below is with the earlier state and not
    // with the same object.
    const Tform1 record = window().record();

    control<QAction>("actionClearAllFields")->trigger();

    EXPECT_EQ(window().engineLabel(), "None Loaded");
    EngineDefinition empty;
    // With the extra fields carried over from the sample, one comparison proves both that the
    // other values are gone and that the list was kept.
    empty.extraFields = Samples::editorEngine().extraFields;
    EXPECT_EQ(window().readEditor(nullptr), empty) << "every box empty, the extra fields kept";
    auto* method = control<QComboBox>("aemethod");
    EXPECT_EQ(method->currentText(), "");
    ASSERT_EQ(method->count(), 2);
    EXPECT_EQ(method->itemText(0), "POST");
    EXPECT_EQ(siteBox->currentText(), "Typed Site");
    EXPECT_EQ(window().record(), record);
    EXPECT_TRUE(log.boxes().isEmpty());
    // Clearing only touches the window; no data folder appears on disk.
    EXPECT_FALSE(QDir(workspace.filePath("data")).exists());

    // The method list still fills the box, the first entry included.
    method->setFocus();
    // Down moves to the entry after the current one, so from no entry (index -1) it reaches entry
    // 0, "POST". Had clearing emptied only the text and left the index at 0, the key would go on
    // to entry 1.
    QTest::keyClick(method, Qt::Key_Down);
    EXPECT_EQ(method->currentText(), "POST");
}

} // namespace
