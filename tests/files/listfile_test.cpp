#include "files/listfile.h"

#include <QFileInfo>

#include "files/cp1252.h"
#include "tempfiles.h"

namespace {

class ListFileTest : public TempDirTest {};

struct SplitCase {
    const char* name;
    QByteArray text;
    QList<QByteArray> entries;
};

// CRLF is one line end; any other CR or LF is an end by itself. In "alpha\r\r\nbeta" the first CR
// ends "alpha" and the CRLF ends an empty line, which gives three entries. An end at the very end
// of the file starts no further entry, so "\r\n" is one empty entry and an empty file has none.
const SplitCase SplitCases[] = {
    {"Empty", "", {}},
    {"OneLineWithoutEnd", "alpha", {"alpha"}},
    {"CrLf", "alpha\r\nbeta\r\n", {"alpha", "beta"}},
    {"LfOnly", "alpha\nbeta\n", {"alpha", "beta"}},
    {"CrOnly", "alpha\rbeta\r", {"alpha", "beta"}},
    {"LastLineWithoutEnd", "alpha\r\nbeta", {"alpha", "beta"}},
    {"BlankLinesAreEntries", "alpha\r\n\r\nbeta\r\n\r\n", {"alpha", "", "beta", ""}},
    {"OnlyLineEnd", "\r\n", {""}},
    {"LfThenCrIsTwoEnds", "alpha\n\rbeta", {"alpha", "", "beta"}},
    {"CrCrLf", "alpha\r\r\nbeta", {"alpha", "", "beta"}},
    {"BlanksKept", " alpha \r\n\tbeta", {" alpha ", "\tbeta"}},
    {"NulBytes", bytesOf("a\0b\r\n\0"), {bytesOf("a\0b"), bytesOf("\0")}},
};

class ListFileSplit : public TempDirTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ListFileSplit, ReadsEveryLine) {
    writeBytes(path("list.tnx"), GetParam().text);
    EXPECT_EQ(readListFile(path("list.tnx")), GetParam().entries);
    QStringList text;
    for (const QByteArray& entry : GetParam().entries)
        text.append(fromCp1252(entry));
    EXPECT_EQ(readListFileText(path("list.tnx")), text);
    const std::optional<ListLines> lines = readListFileLines(path("list.tnx"));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        EXPECT_EQ(lines->at(i), text[i]) << i;
        EXPECT_EQ(lines->indexOf(text[i]), text.indexOf(text[i])) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ListFileSplit, ::testing::ValuesIn(SplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A long list is found line by line from every 64th line's start: each line, whatever its
// place and its line end, reads as split from the whole.
TEST_F(ListFileTest, LinesOfALongListAreFoundWhereverTheyLie) {
    QByteArray text;
    QStringList expected;
    const char* const ends[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < 300; ++i) {
        const QByteArray name = i % 7 == 3 ? QByteArray() : "Caf\xE9 " + QByteArray::number(i);
        text += name + ends[i % 3];
        expected.append(fromCp1252(name));
    }
    text += "last";
    expected.append("last");
    writeBytes(path("list.tnx"), text);
    const std::optional<ListLines> lines = readListFileLines(path("list.tnx"));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        ASSERT_EQ(lines->at(i), expected[i]) << i;
    EXPECT_EQ(lines->toStringList(), expected);
    EXPECT_EQ(lines->indexOf(QString::fromUtf8("Caf\u00E9 299")), 299);
    EXPECT_EQ(lines->indexOf(""), 3) << "the first of the blank lines";
    EXPECT_EQ(lines->indexOf("last"), 300);
    EXPECT_EQ(lines->indexOf("Caf"), -1);
    EXPECT_EQ(lines->indexOf(QString::fromUtf8("\u4E2D")), -1) << "no Windows-1252 text at all";
}

TEST_F(ListFileTest, MissingFileReadsAsNothing) {
    EXPECT_EQ(readListFile(path("none.tnx")), std::nullopt);
    EXPECT_EQ(readListFileText(path("none.tnx")), std::nullopt);
    EXPECT_FALSE(readListFileLines(path("none.tnx")));
    EXPECT_FALSE(QFileInfo::exists(path("none.tnx")));
}

TEST_F(ListFileTest, WritesEveryEntryWithCrLfAndReadsItBack) {
    const QList<QByteArray> entries{"Engine B", "", "engine b", " spaced "};
    // Longer than the new content, so a write that did not cut the file short would leave a tail
    // behind.
    writeBytes(path("list.tnx"), "old content that is longer than the new one\r\n");
    ASSERT_EQ(writeListFile(path("list.tnx"), entries), std::nullopt);
    EXPECT_EQ(readBytes(path("list.tnx")), "Engine B\r\n\r\nengine b\r\n spaced \r\n");
    EXPECT_EQ(readListFile(path("list.tnx")), entries);
}

TEST_F(ListFileTest, EmptyListGivesEmptyFile) {
    ASSERT_EQ(writeListFile(path("list.tnx"), {}), std::nullopt);
    EXPECT_EQ(readBytes(path("list.tnx")), "");
    EXPECT_EQ(readListFile(path("list.tnx")), QList<QByteArray>{});
}

class ListFileUnwritable : public TempDirTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ListFileUnwritable, FailsWithItsPathAndChangesNothing) {
    writeBytes(path("plain.txt"), "plain content");
    // One path uses an ordinary file as a folder and the other a folder that does not exist; the
    // writer must neither create the folder nor touch the file.
    const QString target = path(GetParam());
    EXPECT_EQ(writeListFile(target, {"a"}),
              "Cannot create file " + QDir::toNativeSeparators(target));
    EXPECT_EQ(readBytes(path("plain.txt")), "plain content");
    EXPECT_FALSE(QFileInfo::exists(target));
}

INSTANTIATE_TEST_SUITE_P(Paths, ListFileUnwritable,
                         ::testing::Values("plain.txt/list.tnx", "no-such-dir/list.tnx"));

#ifdef Q_OS_UNIX
TEST_F(ListFileTest, FailedWriteLeavesExistingFileAsItWas) {
    writeBytes(path("list.tnx"), "A\r\nB\r\n");
    std::optional<QString> error;
    {
        FileSizeLimit limit;
        // The last entry alone is as long as the limit, so with the other entries and the line
        // ends the list cannot fit.
        error = writeListFile(path("list.tnx"), {"A", "B", QByteArray(FileSizeLimit::Bytes, 'C')});
    }
    EXPECT_EQ(error, "Cannot create file " + QDir::toNativeSeparators(path("list.tnx")));
    EXPECT_EQ(readBytes(path("list.tnx")), "A\r\nB\r\n");
    // The failed write must leave no second file, such as a partly written copy, in the folder
    // listing.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.tnx"});
}
#endif

} // namespace
