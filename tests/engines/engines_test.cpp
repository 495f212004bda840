// Save, Delete and the checks before a test, as plain functions of the base directory.
#include <QDir>

#include "engines/lengine.h"
#include "engines/saveengine.h"
#include "tempfiles.h"
#include "testrun/testrequest.h"

namespace {

// The temporary directory plays the base directory, and the engine files and the catalogue lie in
// its "data" folder. That folder does not exist until writeData or the code under test creates it.
class EngineCommands : public TempDirTest {
  protected:
    QString data(const QString& name) const { return path("data/" + name); }
    void writeData(const QString& name, const QByteArray& bytes) {
        // mkpath also succeeds when the folder is already there, so a test may write several
        // files. A failed ASSERT ends only this helper, not the test that called it.
        ASSERT_TRUE(QDir(dir.path()).mkpath("data"));
        writeBytes(data(name), bytes);
    }
    EngineDefinition named(const QByteArray& name) {
        EngineDefinition engine;
        engine.name = name;
        return engine;
    }
};

// Each case gives the catalogue's exact bytes before and after one save of an engine called
// `name`.
struct CatalogueCase {
    const char* label;
    std::optional<QByteArray> before; // the catalogue before the save; nothing: none
    QByteArray name;
    QByteArray after;
};

class CatalogueOrder : public EngineCommands,
                       public ::testing::WithParamInterface<CatalogueCase> {};

TEST_P(CatalogueOrder, SaveEntersTheNameOnce) {
    const CatalogueCase& c = GetParam();
    // Without a catalogue nothing is written here, so the save also has to create the data folder.
    if (c.before) writeData("custeng.tnx", *c.before);

    ASSERT_EQ(saveEngine(dir.path(), named(c.name)), std::nullopt);

    EXPECT_EQ(readBytes(data("custeng.tnx")), c.after);
    // The definition is written whether or not the catalogue changes. For the empty name the file
    // is ".tnx" and its SITENAME is empty.
    EXPECT_TRUE(readBytes(data(QString::fromLatin1(c.name) + ".tnx"))
                    .startsWith("[SITE]\r\nSITENAME=" + c.name + "\r\n"));
}

// Names are compared byte for byte, so "b" is entered beside "B". A rewritten catalogue gets CRLF
// throughout: "B\nC\rD" is read as three entries, and saving A gives four CRLF lines. Blank lines
// are entries and are kept.
INSTANTIATE_TEST_SUITE_P(
    Orders, CatalogueOrder,
    ::testing::Values(
        CatalogueCase{"FirstSaveCreatesDataDirectoryAndCatalogue", std::nullopt, "A", "A\r\n"},
        CatalogueCase{"NewNameAppended", "B\r\nC\r\n", "A", "B\r\nC\r\nA\r\n"},
        CatalogueCase{"SecondSaveOfBKeepsOrder", "B\r\nC\r\nA\r\n", "B", "B\r\nC\r\nA\r\n"},
        CatalogueCase{"LetterCaseCounts", "B\r\n", "b", "B\r\nb\r\n"},
        CatalogueCase{"BlanksCount", " B\r\n", "B", " B\r\nB\r\n"},
        CatalogueCase{"BlankLinesKept", "B\r\n\r\nC\r\n\r\n", "A", "B\r\n\r\nC\r\n\r\nA\r\n"},
        CatalogueCase{"AnyLineEndReadLastLineWithoutOne", "B\nC\rD", "A", "B\r\nC\r\nD\r\nA\r\n"},
        CatalogueCase{"EmptyNameNotEnteredButCatalogueRewritten", "B\nC", "", "B\r\nC\r\n"},
        // Already listed: the catalogue is not written again, so its bytes stay as they were.
        CatalogueCase{"ListedNameLeavesCatalogueUntouched", "B\nC", "C", "B\nC"}),
    [](const auto& info) { return std::string(info.param.label); });

struct DeleteCase {
    const char* label;
    std::optional<QByteArray> before;
    QByteArray after;
};

class DeleteOutcome : public EngineCommands, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteOutcome, RemovesTheFileAndTheLastEntryOfTheName) {
    const DeleteCase& c = GetParam();
    if (c.before) writeData("custeng.tnx", *c.before);
    // The definition is there in every case, even where the catalogue does not list it, so the
    // removal of the file is tested apart from that of the entry.
    writeData("A.tnx", "[SITE]\r\nSITENAME=A\r\n");

    const EngineDelete deleted = deleteEngine(dir.path(), "A");

    EXPECT_TRUE(deleted.error.isEmpty()) << deleted.error.toStdString();
    EXPECT_FALSE(QFile::exists(data("A.tnx")));
    EXPECT_EQ(readBytes(data("custeng.tnx")), c.after);
    // Has to stop the test on failure, since the list is dereferenced next.
    ASSERT_TRUE(deleted.catalogue);
    QByteArray listed;
    for (const QByteArray& entry : *deleted.catalogue)
        listed += entry + "\r\n";
    // The returned entries, joined with CRLF, must equal the file, so a caller can show them
    // without reading the catalogue again.
    EXPECT_EQ(listed, c.after) << "the entries left are what the dialog lists";
}

// Only the last match goes: A, B, A becomes A, B. Unlike a save of a listed name, a delete that
// finds no entry still rewrites the catalogue, so "B\nz" comes back with CRLF ends.
INSTANTIATE_TEST_SUITE_P(Catalogues, DeleteOutcome,
                         ::testing::Values(DeleteCase{"Middle", "B\r\nA\r\nC\r\n", "B\r\nC\r\n"},
                                           DeleteCase{"LastOfSeveral", "A\r\nB\r\nA\r\n",
                                                      "A\r\nB\r\n"},
                                           DeleteCase{"NotListed", "B\nz", "B\r\nz\r\n"},
                                           DeleteCase{"NoCatalogue", std::nullopt, ""}),
                         [](const auto& info) { return std::string(info.param.label); });

// `error` tells a refusal that is an error from a plain notice; it is compared only when a message
// is expected.
struct CheckCase {
    const char* label;
    std::optional<QByteArray> name; // nothing: the name box holds a character 1252 lacks
    std::optional<QString> message; // nothing: the test goes on
    bool error;
};

class TestCheck : public EngineCommands, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(TestCheck, OnlyASavedEngineWithAGoodNameIsTested) {
    writeData("Saved.tnx", "[SITE]\r\nSITENAME=Saved\r\n");
    const std::optional<TestStop> stop = checkEngineSaved(dir.path(), GetParam().name);
    // Checked first because both optionals are dereferenced below; a case that lets the test go on
    // has nothing more to compare.
    ASSERT_EQ(stop.has_value(), GetParam().message.has_value());
    if (!stop) return;
    EXPECT_EQ(stop->message, *GetParam().message);
    EXPECT_EQ(stop->error, GetParam().error);
}

const QString Unsaved = "Please save this engine before testing it.";

// A bad name is reported ahead of an unsaved engine: "custeng" has no definition here either, yet
// it gets the message about the name, marked as an error. A name that cannot be written in
// Windows-1252 counts as never saved.
INSTANTIATE_TEST_SUITE_P(
    Names, TestCheck,
    ::testing::Values(CheckCase{"Saved", "Saved", std::nullopt, false},
                      CheckCase{"NeverSaved", "Other", Unsaved, false},
                      CheckCase{"NotWindows1252", std::nullopt, Unsaved, false},
                      CheckCase{"LeavesTheDataFolder", "../Saved",
                                "'../Saved' is not a valid engine name: it may not hold the character /.",
                                true},
                      CheckCase{"TheCatalogue", "custeng",
                                "'custeng' is not a valid engine name: custeng is the name of "
                                "the list of saved engines.",
                                true}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
