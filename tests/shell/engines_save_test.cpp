// Save Engine through the editor window: the catalogue, the definition file, the quiet
// flag, and every way a save is refused or fails, with real files in a workspace.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include "enginefixture.h"
#include "engines/enginefile.h"
#include "files/cp1252.h"
#include "shell/addfields.h"
#include "shell/engineloaddialog.h"

namespace {

using Messages::Kind;

// A varied value per box: blanks at the ends, quotes, empty texts, commas, "=" and
// letters beyond ASCII all have to come back exactly.
QString valueFor(int i, const QString& box) {
    // The 162 boxes of the round trip go through six patterns, so each pattern is used 27 times.
    // Box 7, for example, gives 7 % 6 = 1 and gets blanks at both ends.
    switch (i % 6) {
    case 0:
        return box + " value";
    case 1:
        return " " + box + " lead and trail ";
    case 2:
        return "\"" + box + "\"";
    case 3:
        return {};
    case 4:
        // The "=" must not be taken for the end of the key, and both letters exist in
        // Windows-1252, so they can be stored.
        return box + "=a;b, c \u00e9\u20ac";
    default:
        return "'" + box + "'";
    }
}

// Nine entries that a careless reader would merge, trim or drop: a lone comma, an empty text,
// outer blanks, quotes and a duplicate. Order and repeats have to survive.
const QStringList ExtraFields{"id,42", "a,b,c", ",",           "", " lead,trail ", "\"q\",\"v\"",
                              "dup,1", "dup,1", "x=y,z \u00fc"};

class SaveTest : public EngineCommandTest {};

TEST_F(SaveTest, EveryBoxAndExtraFieldLoadsBackIntoAChangedEditor) {
    const QStringList boxes = editorBoxes();
    // Guards the loops below: if editorBoxes() missed some boxes, their values would go unchecked
    // without notice.
    ASSERT_EQ(boxes.size(), 4 + 15 + 143);
    for (int i = 0; i < boxes.size(); ++i)
        setText(boxes[i], valueFor(i, boxes[i]));
    const QString name = QStringLiteral("Alpha Beta \u00e9");
    // Set after the loop, which has also written a test value into the name box.
    setText("aeenginename", name);
    setExtraFields(ExtraFields);
    // Taken before the save, so the final comparison would also reveal a save that altered the
    // editor.
    QStringList saved = editorState();

    pressSave();
    EXPECT_EQ(messages.texts(), QStringList{name + " Saved"});
    // The accented letter is the single byte E9, as in Windows-1252. UTF-8 would have given C3 A9.
    EXPECT_EQ(dataFile("custeng.tnx"), QByteArray("Alpha Beta \xe9\r\n"));
    const std::optional<QByteArray> file = dataFile(name + ".tnx");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->startsWith("[SITE]\r\nSITENAME=Alpha Beta \xe9\r\n"))
        << file->left(40).data();
    EXPECT_TRUE(file->contains("\r\n[ExtraFields]\r\nextrafields=9\r\nextra1=id,42\r\n"));

    // Overwrites every box, including those saved empty, so that a value left over from before
    // cannot pass for a loaded one.
    for (const QString& box : boxes)
        setText(box, "stale");
    setExtraFields({"old,1", "old,2"});
    window().setEngineLabel("stale");
    messages.clear();

    loadByName(name);
    // The label is the last entry of the state. A save leaves it alone but a load sets it, so this
    // is the one expected difference.
    saved.last() = "label:" + name;
    EXPECT_EQ(editorState(), saved);
    EXPECT_TRUE(messages.boxes().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(SaveTest, SavingAgainReplacesKeysWhereTheyStandAndKeepsTheRest) {
    // OWN and [Mine] are not keys the editor writes, and both have to survive the save.
    writeDataFile("Alpha.tnx", "[SITE]\r\nSITENAME=old\r\nOWN=kept\r\n[Mine]\r\nx=1\r\n");
    setText("aeenginename", "Alpha");
    setText("aeurl", "http://add");

    pressSave();

    const QByteArray file = dataFile("Alpha.tnx").value_or("");
    // SITENAME is replaced in its old place, while the new URL goes to the end of its own section,
    // after OWN and ahead of [Mine].
    EXPECT_TRUE(file.startsWith("[SITE]\r\nSITENAME=Alpha\r\nOWN=kept\r\nURL=http://add\r\n"))
        << file.left(80).data();
    EXPECT_TRUE(file.contains("\r\n[Mine]\r\nx=1\r\n"));
}

TEST_F(SaveTest, FiveExtraFieldsThenTwoKeepTheSurplusKeysAndLoadTwo) {
    setText("aeenginename", "Alpha");
    setExtraFields({"a,1", "b,2", "c,3", "d,4", "e,5"});
    pressSave();
    setExtraFields({"f,6", "g,7"});
    pressSave();

    const QByteArray file = dataFile("Alpha.tnx").value_or("");
    // The second save overwrites extra1 and extra2 and sets the count to 2. The keys extra3 to
    // extra5 stay in the file.
    EXPECT_TRUE(file.endsWith("[ExtraFields]\r\nextrafields=2\r\nextra1=f,6\r\nextra2=g,7\r\n"
                              "extra3=c,3\r\nextra4=d,4\r\nextra5=e,5\r\n"))
        << file.right(120).data();

    // A different list, so the two entries seen afterwards must come from the file. The leftover
    // extra3 to extra5 are not loaded, because the count is 2.
    setExtraFields({"x,0"});
    loadByName("Alpha");
    EXPECT_EQ(extraFields(), (QStringList{"f,6", "g,7"}));
}

TEST_F(SaveTest, SaveAnnouncesTheNameEachTime) {
    setText("aeenginename", "Alpha");

    pressSave();
    pressSave();
    EXPECT_EQ(messages.texts(), (QStringList{"Alpha Saved", "Alpha Saved"}));
    EXPECT_TRUE(dataFile("Alpha.tnx"));
    EXPECT_EQ(engineLabel(), "None Loaded"); // saving names no engine in the label
}

// mkpath also creates missing parents, so "data/Alpha.tnx" makes the data folder too. A directory
// under a file's name makes writing fail even for root.
void makeDirectory(const Workspace& ws, const QString& relative) {
    ASSERT_TRUE(QDir(ws.path()).mkpath(relative));
}

// A failed assertion returns from this helper only; the calling test goes on.
void makeReadOnly(const Workspace& ws, const QString& relative) {
    ASSERT_TRUE(QFile::setPermissions(ws.filePath(relative),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
}

// What the definition file of Alpha holds after the failed save.
enum class Definition { None, Old, Saved };

// One way to make a save fail, with the message and the files expected afterwards. The prepare
// functions are lambdas without captures, as they must convert to a plain function pointer.
struct FailureCase {
    const char* label;
    void (*prepare)(const Workspace&);
    const char* message;                 // the error box's text before the path
    const char* failing;                 // the path it names, below the workspace
    bool unprivileged;                   // root writes over read-only files
    // An empty optional also stands for a catalogue that exists but cannot be read back, as in the
    // UnreadableCatalogue case.
    std::optional<QByteArray> catalogue; // afterwards, or no file
    Definition definition;
};

// GoogleTest finds this by argument type and uses it to print the parameter, so it has to stay in
// the namespace of FailureCase.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.label;
}

class SaveFailureTest : public EngineCommandTest,
                        public ::testing::WithParamInterface<FailureCase> {};

const QByteArray OldDefinition = "[SITE]\r\nSITENAME=old\r\n";

// The definition file is written first, so a failed save never leaves the catalogue naming
// an engine without a file.
TEST_P(SaveFailureTest, ReportsThePathAndStops) {
    const FailureCase& c = GetParam();
    // Checked before prepare runs, since root would get past the permissions and the save would
    // succeed.
    if (c.unprivileged && runningAsRoot())
        GTEST_SKIP() << "root reads and writes files whatever their permissions";
    c.prepare(workspace);
    setText("aeenginename", "Alpha");

    pressSave();

    // Exactly one box: the save stops at the first failure and does not go on to announce "Saved".
    // It also guards the index below.
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.boxes()[0].kind, Kind::Error);
    EXPECT_EQ(messages.boxes()[0].text, c.message + shownPath(c.failing) + ".");
    EXPECT_EQ(dataFile("custeng.tnx"), c.catalogue);
    const std::optional<QByteArray> definition = dataFile("Alpha.tnx");
    switch (c.definition) {
    case Definition::None:
        EXPECT_EQ(definition, std::nullopt);
        break;
    case Definition::Old:
        EXPECT_EQ(definition, OldDefinition);
        break;
    case Definition::Saved:
        ASSERT_TRUE(definition);
        // Only the start is compared, because the rest of the definition follows from the editor's
        // other boxes.
        EXPECT_TRUE(definition->startsWith("[SITE]\r\nSITENAME=Alpha\r\n"));
        break;
    }
}

// The cases pin down the order of a save. An unreadable catalogue stops it before the definition
// is written, a failed definition leaves the catalogue as it was, and a catalogue that cannot be
// written is reported when the new definition is already on disk.
INSTANTIATE_TEST_SUITE_P(
    Failures, SaveFailureTest,
    ::testing::Values(
        FailureCase{"DataIsARegularFile",
                    [](const Workspace& ws) { ws.write("data", "not a directory"); },
                    "Unable to write to ", "data/Alpha.tnx", false, std::nullopt, Definition::None},
        FailureCase{"CatalogueIsADirectory",
                    [](const Workspace& ws) { makeDirectory(ws, "data/custeng.tnx"); },
                    "Cannot create file ", "data/custeng.tnx", false, std::nullopt,
                    Definition::Saved},
        FailureCase{"DefinitionIsADirectory",
                    [](const Workspace& ws) { makeDirectory(ws, "data/Alpha.tnx"); },
                    "Unable to write to ", "data/Alpha.tnx", false, std::nullopt, Definition::None},
        FailureCase{"DefinitionIsADirectoryBesideACatalogue",
                    [](const Workspace& ws) {
                        // A catalogue with content shows that the failed definition neither adds
                        // Alpha nor loses B.
                        ws.write("data/custeng.tnx", "B\r\n");
                        makeDirectory(ws, "data/Alpha.tnx");
                    },
                    "Unable to write to ", "data/Alpha.tnx", false, "B\r\n", Definition::None},
        FailureCase{"ReadOnlyCatalogue",
                    [](const Workspace& ws) {
                        // Still readable, so the save gets as far as writing the catalogue and
                        // fails there, after the definition.
                        ws.write("data/custeng.tnx", "B\r\n");
                        makeReadOnly(ws, "data/custeng.tnx");
                    },
                    "Cannot create file ", "data/custeng.tnx", true, "B\r\n", Definition::Saved},
        FailureCase{"UnreadableCatalogue", // saving on would drop the names it holds
                    [](const Workspace& ws) {
                        ws.write("data/custeng.tnx", "B\r\n");
                        ASSERT_TRUE(QFile::setPermissions(ws.filePath("data/custeng.tnx"),
                                                          QFile::WriteOwner));
                    },
                    "Cannot open file ", "data/custeng.tnx", true, std::nullopt, Definition::None},
        FailureCase{"ReadOnlyDefinition",
                    [](const Workspace& ws) {
                        // The old text must still be there whole afterwards: a failed write may
                        // not empty the file.
                        ws.write("data/Alpha.tnx", OldDefinition);
                        makeReadOnly(ws, "data/Alpha.tnx");
                    },
                    "Unable to write to ", "data/Alpha.tnx", true, std::nullopt, Definition::Old}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SaveTest, NameTooLongForAFileLeavesTheCatalogueAlone) {
    writeDataFile("custeng.tnx", "B\r\n");
    // With ".tnx" this makes 304 characters, above the 255 that common file systems allow for one
    // name. The name has no forbidden character, so the failure comes from writing the file and
    // not from the name check.
    const QString name(300, QLatin1Char('n'));
    setText("aeenginename", name);

    pressSave();

    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.boxes()[0].kind, Kind::Error);
    EXPECT_EQ(messages.boxes()[0].text,
              "Unable to write to " + shownPath("data/" + name + ".tnx") + ".");
    EXPECT_EQ(dataFile("custeng.tnx"), QByteArray("B\r\n"));
}

// Longer than the 32,767 characters at which Qt's line edits stop by default.
const QByteArray LongValue = QByteArray("http://long.example/?q=") + QByteArray(40000, 'v');

TEST_F(SaveTest, LongValuesLoadAndSaveWhole) {
    // Each value has 23 + 40000 = 40023 characters. A box stopping at 32767 would lose 7256 of
    // them, and the save below would write the shortened text over the file.
    writeDataFile("Long.tnx", "[SITE]\r\nSITENAME=Long\r\nURL=" + LongValue + "\r\nACTION=" +
                                  LongValue + "\r\n[Categories]\r\n5=" + LongValue + "\r\n");
    loadByName("Long");
    EXPECT_EQ(text("aeurl").size(), LongValue.size());
    EXPECT_EQ(text("aeaction").size(), LongValue.size());

    // Goes back to the same file, since loading has put "Long" into the name box.
    pressSave();

    const QByteArray file = dataFile("Long.tnx").value_or("");
    EXPECT_TRUE(file.contains("\r\nURL=" + LongValue + "\r\n"));
    EXPECT_TRUE(file.contains("\r\nACTION=" + LongValue + "\r\n"));
    EXPECT_TRUE(file.contains("\r\n5=" + LongValue + "\r\n"));
}

TEST_F(SaveTest, NoBoxLimitsWhatIsTyped) {
    TExtraFields addDialog(&window());
    buildPages();
    QList<QLineEdit*> edits = window().findChildren<QLineEdit*>();
    edits += window().engineLoadDialog().findChildren<QLineEdit*>();
    edits += addDialog.findChildren<QLineEdit*>();
    // Engine Data's boxes and method, the fields, the categories, the site box, the Load
    // Engine list and the two boxes of Add Extra Fields.
    ASSERT_GE(edits.size(), 4 + 15 + 143 + 1 + 1 + 2);
    for (QLineEdit* edit : edits) {
        edit->setText(QString::fromLatin1(LongValue));
        edit->end(false);
        edit->insert("+typed"); // what typing and pasting do
        EXPECT_EQ(edit->text().size(), LongValue.size() + 6) << edit->objectName().toStdString();
    }
}

class RefusedNameTest : public EngineCommandTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedNameTest, SaveWritesNothingAnywhere) {
    setText("aeenginename", GetParam());

    pressSave();

    EXPECT_EQ(messages.texts(),
              QStringList{invalidEngineNameMessage(GetParam())});
    // Not even the folder may be created, so the name has to be refused before the save touches
    // the disk.
    EXPECT_FALSE(QFileInfo::exists(workspace.filePath("data")));
    // Looks at the whole workspace, as "../Alpha" would land beside the data folder and not in it.
    EXPECT_EQ(QDir(workspace.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

// Names that lead out of the data folder, the catalogue's own name, control characters and
// the characters that Windows forbids in file names.
const char* const RefusedNames[] = {
    "../Alpha", "a/b",     "a\\b", ".",   "..",  "custeng", "CustEng", "two\nlines", "tab\there",
    "bell\a",   "del\x7f", "a:b",  "a*b", "a?b", "a\"b",    "a<b",     "a>b",        "a|b"};

INSTANTIATE_TEST_SUITE_P(Names, RefusedNameTest, ::testing::ValuesIn(RefusedNames));

// The box is the widget's object name, used to set the text; the label is what the user reads in
// the message.
struct BadBoxCase {
    const char* box; // nullptr: an entry of the extra fields list
    const char* label;
};

void PrintTo(const BadBoxCase& c, std::ostream* out) {
    *out << c.label;
}

class UnstorableCharacterTest : public EngineCommandTest,
                                public ::testing::WithParamInterface<BadBoxCase> {};

TEST_P(UnstorableCharacterTest, SaveNamesTheBoxAndWritesNothing) {
    setText("aeenginename", "Alpha");
    // Neither U+0101 nor U+4E2D exists in Windows-1252, unlike the accented letters that the round
    // trip stores.
    const QString text = QStringLiteral("Caf\u0101 \u4e2d");
    if (GetParam().box)
        setText(GetParam().box, text);
    else
        setExtraFields({"ok,1", text});

    pressSave();

    EXPECT_EQ(messages.texts(),
              QStringList{QString("The box \"%1\" holds a character that cannot be saved in an "
                                  "engine file.")
                              .arg(GetParam().label)});
    EXPECT_FALSE(QFileInfo::exists(workspace.filePath("data")));
}

// The aeenginename case overwrites "Alpha" with the bad text and expects this message, not the one
// for invalid names.
INSTANTIATE_TEST_SUITE_P(Boxes, UnstorableCharacterTest,
                         ::testing::Values(BadBoxCase{"Edit2", "Title"},
                                           BadBoxCase{"aeaction", "URL to Form Action"},
                                           BadBoxCase{"aeenginename", "Engine Name"},
                                           BadBoxCase{nullptr, "Addl. Fields"}),
                         [](const auto& info) {
                             // GoogleTest does not allow blanks or dots in test names, so the
                             // object name is used and not the label. The null box needs a name of
                             // its own, as a std::string cannot be built from a null pointer.
                             return std::string(info.param.box ? info.param.box : "extralist");
                         });

} // namespace
