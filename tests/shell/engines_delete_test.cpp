// Delete Engine through the editor window: the question, the catalogue entry, the file,
// the engine label, and the deletes that cannot be done.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "enginefixture.h"
#include "engines/enginefile.h"
#include "shell/engineloaddialog.h"

namespace {

using Messages::Kind;

// Writes the catalogue and the definition files separately, so a case can list an engine that has
// no file, or have a file that is not listed.
class DeleteTest : public EngineCommandTest {
  protected:
    // The catalogue goes in byte for byte, with its line ends and blank lines; each named file
    // gets a minimal definition.
    void writeEngines(const QByteArray& catalogue, const QStringList& files) {
        writeDataFile("custeng.tnx", catalogue);
        for (const QString& name : files)
            writeDataFile(name + ".tnx", "[SITE]\r\nSITENAME=" + name.toLatin1() + "\r\n");
    }
    bool hasFile(const QString& name) const { return dataFile(name + ".tnx").has_value(); }
    // The list is read while the dialog is open. The callback writes to a local by reference, so
    // it must have run before pressLoad() returns.
    QStringList shownByTheDialog() {
        QStringList shown;
        pressLoad([&](Tengineload& dialog) {
            shown = listed(dialog);
            dialog.findChild<QAbstractButton*>("BitBtn2")->click();
        });
        return shown;
    }
};

void expectBox(const Messages::Box& box, Kind kind, const QString& caption, const QString& text) {
    EXPECT_EQ(box.kind, kind);
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.text, text);
}

// The parameter tells whether the load dialog was shown before the delete. Once shown, it may
// already hold a list, which must lose the deleted engine too.
class DeleteMiddleTest : public DeleteTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DeleteMiddleTest, LeavesTheOthersInOrderAndTheEditorAlone) {
    const bool dialogShownBefore = GetParam();
    writeEngines("A\r\nB\r\nC\r\n", {"A", "B", "C"});
    if (dialogShownBefore)
        loadByName("B");
    else
        window().setEngineLabel("B");
    setText("aeenginename", "C"); // the label names the engine to delete, not this box
    setExtraFields({"keep,1"});
    // Taken after the edits above, so the comparison at the end also proves that the changed name
    // box and the extra field survive the delete.
    QStringList editor = editorState();
    // Drops whatever loading may have reported, so that box 0 below is the delete question.
    messages.clear();

    pressDelete();

    // Stops here on a wrong count, since the lines below index both boxes.
    ASSERT_EQ(messages.boxes().size(), 2);
    expectBox(messages.boxes()[0], Kind::Question, "Information",
              "Are you sure you wish to delete B?");
    expectBox(messages.boxes()[1], Kind::Plain, Messages::AppTitle, "B Deleted.");
    EXPECT_EQ(dataFile("custeng.tnx"), QByteArray("A\r\nC\r\n"));
    EXPECT_FALSE(hasFile("B"));
    EXPECT_TRUE(hasFile("A"));
    EXPECT_TRUE(hasFile("C"));
    // The label is the last entry of the editor's state and the only one a delete may change.
    editor.last() = "label:None Loaded";
    EXPECT_EQ(editorState(), editor);
    // The dialog's own list is checked first as it stands, then again after opening it through the
    // Load command.
    EXPECT_EQ(listed(window().engineLoadDialog()), (QStringList{"A", "C"}));
    EXPECT_EQ(shownByTheDialog(), (QStringList{"A", "C"}));
}

INSTANTIATE_TEST_SUITE_P(Dialog, DeleteMiddleTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ShownBefore" : "NotShown"; });

TEST_F(DeleteTest, AnswerNoChangesNothing) {
    writeEngines("A\r\nB\r\n", {"B"});
    window().setEngineLabel("B");
    messages.answerQuestionsWith(false);

    pressDelete();

    // The question is the only box: after a No, neither a "Deleted" message nor an error may
    // follow.
    EXPECT_EQ(messages.texts(), QStringList{"Are you sure you wish to delete B?"});
    EXPECT_EQ(dataFile("custeng.tnx"), QByteArray("A\r\nB\r\n"));
    EXPECT_TRUE(hasFile("B"));
    EXPECT_EQ(engineLabel(), "B");
}

TEST_F(DeleteTest, OfSeveralEqualEntriesTheLastGoes) {
    writeEngines("B\r\nA\r\n\r\nB\r\nb\r\n", {"B"});
    window().setEngineLabel("B");

    pressDelete();

    // Of the five lines the fourth is gone. The first B and the blank line stay, and so does the
    // final b, because entries are matched with regard to case.
    EXPECT_EQ(dataFile("custeng.tnx"), QByteArray("B\r\nA\r\n\r\nb\r\n"));
}

// With no engine in hand there is nothing to ask about: a plain message, and no file changes.
TEST_F(DeleteTest, NothingLoadedIsSaidAndNothingIsDeleted) {
    writeEngines("A\r\n", {"A"});
    const QString nothingLoaded = "No engine is loaded, so there is nothing to delete. Load the "
                                  "engine you want to delete first.";

    // Both the label's resting text and an empty label mean that no engine is loaded.
    for (const char* label : {"None Loaded", ""}) {
        messages.clear();
        window().setEngineLabel(label);
        pressDelete();

        EXPECT_EQ(messages.texts(), QStringList{nothingLoaded}) << label;
        // value(0) gives a default box when the list is empty, so a missing message fails the
        // check instead of reading out of range.
        EXPECT_EQ(messages.boxes().value(0).kind, Messages::Kind::Plain);
        EXPECT_EQ(dataFile("custeng.tnx"), QByteArray("A\r\n"));
        EXPECT_TRUE(hasFile("A"));
        EXPECT_EQ(engineLabel(), label);
    }
}

// An engine file that the catalogue does not list. With before unset there is no catalogue at all,
// which differs from an empty one.
struct UncataloguedCase {
    const char* label;
    std::optional<QByteArray> before;
    QByteArray after;
};

void PrintTo(const UncataloguedCase& c, std::ostream* out) {
    *out << c.label;
}

class UncataloguedTest : public DeleteTest,
                         public ::testing::WithParamInterface<UncataloguedCase> {};

TEST_P(UncataloguedTest, DeletesTheFileAndWritesTheCatalogueBack) {
    if (GetParam().before) writeDataFile("custeng.tnx", *GetParam().before);
    writeDataFile("Z.tnx", "[SITE]\r\nSITENAME=Z\r\n");
    window().setEngineLabel("Z");

    pressDelete();

    // The catalogue is written even though no entry matched: "A, z, B" without a final line end
    // gains its CRLF, and a missing catalogue becomes an empty file. The entry z is not taken for
    // Z.
    EXPECT_EQ(dataFile("custeng.tnx"), GetParam().after);
    EXPECT_FALSE(hasFile("Z"));
    EXPECT_EQ(messages.texts().value(1), "Z Deleted.");
    EXPECT_EQ(engineLabel(), "None Loaded");
}

INSTANTIATE_TEST_SUITE_P(Catalogues, UncataloguedTest,
                         ::testing::Values(UncataloguedCase{"OthersOnly", "A\r\nz\r\nB",
                                                            "A\r\nz\r\nB\r\n"},
                                           UncataloguedCase{"NoCatalogue", std::nullopt, ""}),
                         [](const auto& info) { return std::string(info.param.label); });

// One way to make the catalogue impossible to write, with the state expected afterwards.
struct CatalogueFailure {
    const char* label;
    // A plain function pointer, so the lambdas in the table cannot capture; all they need comes
    // through the workspace.
    void (*prepare)(const Workspace&);
    // Set where the failure rests on file permissions, which do not bind root; the test is then
    // skipped for root.
    bool unprivileged;
    std::optional<QByteArray> catalogue; // afterwards, or no file
    bool definitionKept;                 // B's file was there and must stay
};

void PrintTo(const CatalogueFailure& c, std::ostream* out) {
    *out << c.label;
}

class DeleteCatalogueFailureTest : public DeleteTest,
                                   public ::testing::WithParamInterface<CatalogueFailure> {};

// The catalogue's failure must show before B's definition is removed, or the engine would stay
// listed without its file.
TEST_P(DeleteCatalogueFailureTest, DeletesNothingAndKeepsTheLabel) {
    const CatalogueFailure& c = GetParam();
    if (c.unprivileged && runningAsRoot())
        GTEST_SKIP() << "root reads and writes files whatever their permissions";
    c.prepare(workspace);
    window().setEngineLabel("B");

    pressDelete();

    // The question still comes first; the error takes the place of the "Deleted" message.
    ASSERT_EQ(messages.boxes().size(), 2);
    expectBox(messages.boxes()[1], Kind::Error, Messages::AppTitle,
              "Cannot create file " + shownPath("data/custeng.tnx") + ".");
    EXPECT_EQ(dataFile("custeng.tnx"), c.catalogue);
    // Compared with the row's flag, not with true: where data is a regular file, B's definition
    // could never exist.
    EXPECT_EQ(hasFile("B"), c.definitionKept);
    EXPECT_EQ(engineLabel(), "B");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DeleteCatalogueFailureTest,
    ::testing::Values(CatalogueFailure{"CatalogueIsADirectory",
                                       [](const Workspace& ws) {
                                           // A directory at the catalogue's path cannot be opened
                                           // as a file for writing, whoever runs the test.
                                           ASSERT_TRUE(QDir(ws.path()).mkpath("data/custeng.tnx"));
                                           ws.write("data/B.tnx", "[SITE]\r\n");
                                       },
                                       false, std::nullopt, true},
                      CatalogueFailure{
                          "DataIsARegularFile",
                          [](const Workspace& ws) { ws.write("data", "not a directory"); }, false,
                          std::nullopt, false},
                      CatalogueFailure{"ReadOnlyCatalogue",
                                       [](const Workspace& ws) {
                                           // Both files are written before the permission is taken
                                           // away, since the catalogue could not be filled
                                           // afterwards.
                                           ws.write("data/custeng.tnx", "A\r\nB\r\n");
                                           ws.write("data/B.tnx", "[SITE]\r\n");
                                           ASSERT_TRUE(QFile::setPermissions(
                                               ws.filePath("data/custeng.tnx"), QFile::ReadOwner));
                                       },
                                       true, "A\r\nB\r\n", true}),
    [](const auto& info) { return std::string(info.param.label); });

// The file goes first: a delete that cannot remove it leaves the catalogue as it was.
TEST_F(DeleteTest, DefinitionThatCannotBeRemovedIsReportedAndChangesNothing) {
    // No definition files here: the path of B.tnx is needed for the directory made next.
    writeEngines("A\r\nB\r\nC\r\n", {});
    // A directory with something in it is a path that no file delete removes.
    workspace.write("data/B.tnx/inside", "x");
    window().setEngineLabel("B");

    pressDelete();

    ASSERT_EQ(messages.boxes().size(), 2);
    const Messages::Box& report = messages.boxes()[1];
    EXPECT_EQ(report.kind, Kind::Error);
    const QString prefix = "Cannot delete file " + shownPath("data/B.tnx") + ": ";
    EXPECT_TRUE(report.text.startsWith(prefix)) << report.text.toStdString();
    // More than one character must follow the prefix, so a lone full stop does not pass as a
    // reason.
    EXPECT_GT(report.text.size(), prefix.size() + 1) << "no reason given";
    EXPECT_TRUE(QFileInfo::exists(workspace.filePath("data/B.tnx/inside")));
    EXPECT_EQ(dataFile("custeng.tnx"), QByteArray("A\r\nB\r\nC\r\n"));
    EXPECT_EQ(engineLabel(), "B");
    EXPECT_EQ(shownByTheDialog(), (QStringList{"A", "B", "C"}));
}

TEST_F(DeleteTest, ReadOnlyDataFolderChangesNothing) {
    if (runningAsRoot()) GTEST_SKIP() << "root removes files from read-only folders";
    writeEngines("A\r\nB\r\n", {"A", "B"});
    // On Unix, removing a file needs write permission on its folder, not on the file. The
    // catalogue itself can still be written, so it is the removal of B.tnx that fails.
    ASSERT_TRUE(
        QFile::setPermissions(workspace.filePath("data"), QFile::ReadOwner | QFile::ExeOwner));
    window().setEngineLabel("B");

    pressDelete();
    // Given back before the first ASSERT, which would leave the test early with the folder still
    // read-only.
    QFile::setPermissions(workspace.filePath("data"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ASSERT_EQ(messages.boxes().size(), 2);
    EXPECT_EQ(messages.boxes()[1].kind, Kind::Error);
    EXPECT_TRUE(messages.boxes()[1].text.startsWith("Cannot delete file " +
                                                    shownPath("data/B.tnx") + ": "));
    EXPECT_EQ(dataFile("custeng.tnx"), QByteArray("A\r\nB\r\n"));
    EXPECT_TRUE(hasFile("B"));
    EXPECT_EQ(engineLabel(), "B");
}

class DeleteRefusedNameTest : public DeleteTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(DeleteRefusedNameTest, AsksNothingAndRemovesNothing) {
    // These two are what "../Outside" and "sub/In" would reach if the name were simply joined to
    // the data folder and given its ".tnx" ending.
    workspace.write("Outside.tnx", "[SITE]\r\n");
    workspace.write("data/sub/In.tnx", "[SITE]\r\n");
    // The name is listed in the catalogue as well, so the refusal has to come from the name itself
    // and not from a missing entry.
    writeDataFile("custeng.tnx", QByteArray(GetParam()) + "\r\n");
    window().setEngineLabel(GetParam());

    pressDelete();

    // A single message, the refusal: the name is checked before the user is asked to confirm.
    EXPECT_EQ(messages.texts(),
              QStringList{invalidEngineNameMessage(GetParam())});
    EXPECT_TRUE(QFileInfo::exists(workspace.filePath("Outside.tnx")));
    EXPECT_TRUE(QFileInfo::exists(workspace.filePath("data/sub/In.tnx")));
    // For "custeng" this also proves that the catalogue was not deleted as if it were an engine's
    // definition.
    EXPECT_EQ(dataFile("custeng.tnx"), QByteArray(GetParam()) + "\r\n");
    EXPECT_EQ(engineLabel(), GetParam());
}

// "custeng" would name the catalogue itself, which must survive.
INSTANTIATE_TEST_SUITE_P(Names, DeleteRefusedNameTest,
                         ::testing::Values("../Outside", "sub/In", "sub\\In", "..", ".", "custeng",
                                           "CUSTENG", "a:b", "a|b"));

} // namespace
