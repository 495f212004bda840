/*
 * Exercises ProfileFile, which reads and changes text files of sections and "key=value" lines, by
 * comparing both the values it returns and the exact bytes it leaves on disk. A typical test
 * writes bytes into a temporary directory, opens a handle, queues writes, commits, and compares
 * the whole file. Queued writes are visible to reads of the same handle at once but reach the disk
 * at commit, so a second handle is opened wherever the stored form matters. commit gives no value
 * on success and an error text on failure, and a failed one must leave the disk as it was. Tables
 * of cases drive the parameterized suites, and several tests run again after expectDistinctKeys, a
 * promise by the caller that must not change the outcome.
 */
#include "files/profilefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <array>
#include <random>
#include <tuple>

#include "tempfiles.h"

namespace {

// Differs from every value stored in the tables, so getting it back means that the key was not
// found, while an empty result means that it was found empty. The tables below copy it while they
// are being initialised, so it has to stay defined above them.
const QByteArray Fallback("<default>");

class ProfileFileTest : public TempDirTest {};

// A profiles file as the companion program and users' hands leave it.
const QByteArray CompanionText = "; written by the submitter\r\n"
                                 "orphan=before any section\r\n"
                                 "[Site One]\r\n"
                                 "TITLE=My Site\r\n"
                                 "  Desc  =   spaced value \t\r\n"
                                 "Quoted=\" inner blanks \"\r\n"
                                 "Single='x'\r\n"
                                 "Lone=\"abc\r\n"
                                 "Half=abc'\r\n"
                                 "Mixed=\"abc'\r\n"
                                 "Empty=\r\n"
                                 "Equals=a=b=c\r\n"
                                 "no equals sign here\r\n"
                                 ";Commented=yes\r\n"
                                 "\r\n"
                                 "title=second title\r\n"
                                 "[ Spaced Section ]  \r\n"
                                 "key=v\r\n"
                                 "[http://[::1]/]\r\n"
                                 "profile=bracketed\r\n"
                                 "\t[Indented]\r\n"
                                 "k=indented\r\n"
                                 "[site one]\r\n"
                                 "Extra=only in the repeated section\r\n"
                                 "[Caf\xE9]\r\n"
                                 "Menu=\xE9t\xE9\r\n"
                                 "[Last]\r\n"
                                 "tail=end";

// One lookup in CompanionText. Section and key go to read as they stand here, so they may differ
// from the file in case and in outer blanks.
struct ReadCase {
    const char* section;
    const char* key;
    // Fallback here means that the lookup must find nothing.
    QByteArray expected;
};

const ReadCase CompanionCases[] = {
    {"Site One", "TITLE", "My Site"},
    {"SITE ONE", "title", "My Site"}, // names match without regard to case; first key wins
    {"site one", "desc", "spaced value"},
    {"Site One", "Quoted", " inner blanks "},
    {"Site One", "Single", "x"},
    {"Site One", "Lone", "\"abc"},
    {"Site One", "Half", "abc'"},
    {"Site One", "Mixed", "\"abc'"},
    {"Site One", "Empty", ""}, // present and empty is not the default
    {"Site One", "Equals", "a=b=c"},
    {"Site One", "no equals sign here", Fallback},
    {"Site One", "Commented", Fallback},
    {"Site One", "Extra", Fallback}, // only the first of repeated sections counts
    {"Site One", "orphan", Fallback},
    {"Spaced Section", "KEY", "v"},
    {"  Spaced Section\t", " key ", "v"},
    {"http://[::1]/", "profile", "bracketed"},
    {"Indented", "k", "indented"},
    {"Last", "tail", "end"},
    {"CAF\xE9", "MENU", "\xE9t\xE9"},
    {"Caf\xC9", "Menu", Fallback}, // only ASCII letters fold
    {"Missing", "TITLE", Fallback},
};

// Line endings the file may use instead of CR LF.
const char* const LineEnds[] = {"\r\n", "\n", "\r"};

// The parameter pairs a line end with a lookup, so a rule that holds for CR LF is also checked for
// lone LF and lone CR.
class CompanionFileRead : public TempDirTest,
                          public ::testing::WithParamInterface<std::tuple<const char*, ReadCase>> {
};

TEST_P(CompanionFileRead, ReadsAsWritten) {
    const auto& [lineEnd, c] = GetParam();
    QByteArray text = CompanionText;
    // The last line, tail=end, has no line end in the source text and so gets none here, which
    // keeps the unfinished last line covered for each kind of line end.
    text.replace("\r\n", lineEnd);
    writeBytes(path("profiles.ini"), text);

    ProfileFile file(path("profiles.ini"));
    EXPECT_EQ(file.read(c.section, c.key, Fallback), c.expected) << c.section << "/" << c.key;
    // Reading must not tidy the file: odd blanks, repeated sections and line ends stay byte for
    // byte.
    EXPECT_EQ(readBytes(path("profiles.ini")), text);
}

// Combine forms the full product, so a case added to CompanionCases runs three times.
INSTANTIATE_TEST_SUITE_P(AllLineEnds, CompanionFileRead,
                         ::testing::Combine(::testing::ValuesIn(LineEnds),
                                            ::testing::ValuesIn(CompanionCases)));

TEST_F(ProfileFileTest, MissingFileReadsDefaultsAndCreatesNothing) {
    const QString missing = path("none.ini");
    {
        // The handle lives in a block of its own so that the check below also covers whatever its
        // destructor does.
        ProfileFile file(missing);
        EXPECT_EQ(file.read("Any", "key", Fallback), Fallback);
        EXPECT_TRUE(file.entries("Any").isEmpty());
        // With nothing written, commit succeeds even though there is no file, and it must not
        // create an empty one.
        EXPECT_EQ(file.commit(), std::nullopt);
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(ProfileFileTest, ByteOrderMarkFileIsReadAsUtf8) {
    // The final "e" of the dish is spelled \x65 because a hex escape takes in as many hex digits
    // as follow: \xA9 with a plain e after it would be read as the single escape \xA9e, which does
    // not fit a char.
    writeBytes(path("utf8.ini"), "\xEF\xBB\xBF[Caf\xC3\xA9]\r\n"
                                 "Dish=Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65\r\n"
                                 "Sign=\xE2\x82\xAC 5\r\n"
                                 "Odd=a\xF0\x9F\x98\x80z\r\n");
    ProfileFile file(path("utf8.ini"));
    // Callers deal in Windows-1252 on both sides, whatever the file holds: the section is asked
    // for with the single byte E9 and found as C3 A9, and the value comes back with E8, FB and E9
    // in place of its two-byte forms.
    EXPECT_EQ(file.read("CAF\xE9", "dish", Fallback), "Cr\xE8me br\xFBl\xE9\x65");
    // The three bytes E2 82 AC of the euro sign shrink to the single byte 80.
    EXPECT_EQ(file.read("Caf\xE9", "Sign", Fallback), "\x80 5");
    // The four-byte character turns into one question mark, not four.
    EXPECT_EQ(file.read("Caf\xE9", "Odd", Fallback), "a?z"); // no place in Windows-1252
}

TEST_F(ProfileFileTest, WritingIntoByteOrderMarkFileKeepsItUtf8) {
    writeBytes(path("utf8.ini"), "\xEF\xBB\xBF[S]\r\nk=1\r\n");
    ProfileFile file(path("utf8.ini"));
    // The value is handed over in Windows-1252 and must be converted on the way out. Storing the
    // byte E9 as it is would put invalid UTF-8 into a file whose mark says UTF-8.
    file.write("S", "k", "\xE9t\xE9");
    ASSERT_EQ(file.commit(), std::nullopt);
    EXPECT_EQ(readBytes(path("utf8.ini")), "\xEF\xBB\xBF[S]\r\nk=\xC3\xA9t\xC3\xA9\r\n");
    EXPECT_EQ(ProfileFile(path("utf8.ini")).read("S", "K", Fallback), "\xE9t\xE9");
}

// Sections appear in the order of their first write, and so do the keys within each. The FIELDS
// write between two SITE writes therefore does not split SITE. Writing "Site"/"sitename" hits the
// existing SITENAME, which takes the new value but keeps its place and first spelling.
TEST_F(ProfileFileTest, NewFileHasThePlainLayout) {
    ProfileFile file(path("new.ini"));
    file.write("SITE", "SITENAME", "Engine");
    file.write("FIELDS", "URL", "");
    file.write("SITE", "URL", "http://a.example/");
    file.write("Site", "sitename", "Renamed");
    ASSERT_EQ(file.commit(), std::nullopt);
    EXPECT_EQ(readBytes(path("new.ini")), "[SITE]\r\n"
                                          "SITENAME=Renamed\r\n"
                                          "URL=http://a.example/\r\n"
                                          "[FIELDS]\r\n"
                                          "URL=\r\n");
}

// Covers the four kinds of change in one commit: a value replaced, a key added inside the file, a
// key added after an unfinished last line, and a new section. The lines between them must come
// through untouched, including the lone LF after [Next].
TEST_F(ProfileFileTest, WriteChangesOnlyWhatItMust) {
    const QByteArray before = "; head comment\r\n"
                              "\r\n"
                              "[Sec]\r\n"
                              "  Key = old \r\n"
                              "; inner comment\r\n"
                              "other=1\r\n"
                              "\r\n"
                              "[Next]\n"
                              "z=1";
    writeBytes(path("f.ini"), before);
    ProfileFile file(path("f.ini"));
    file.write("sec", "KEY", "new");
    file.write("SEC", "added", "a");
    file.write("next", "y", "2");
    file.write("New", "n", "3");
    ASSERT_EQ(file.commit(), std::nullopt);
    // "  Key = old " becomes "  Key =new": the text up to the "=" stays and all that follows it is
    // replaced. The added key goes after other=1, the last key line of its section, and so before
    // the blank line. z=1 first gets the CR LF it lacks, or y=2 would run on into its value.
    EXPECT_EQ(readBytes(path("f.ini")), "; head comment\r\n"
                                        "\r\n"
                                        "[Sec]\r\n"
                                        "  Key =new\r\n"
                                        "; inner comment\r\n"
                                        "other=1\r\n"
                                        "added=a\r\n"
                                        "\r\n"
                                        "[Next]\n"
                                        "z=1\r\n"
                                        "y=2\r\n"
                                        "[New]\r\n"
                                        "n=3\r\n");
}

// With no key line to follow, the new key goes directly under the header, ahead of the comment.
// [End] closes the file without a line end, so one is added before e=1.
TEST_F(ProfileFileTest, KeyAddedToSectionWithoutKeysFollowsItsHeader) {
    writeBytes(path("f.ini"), "[Empty]\r\n; nothing yet\r\n[Other]\r\na=1\r\n[End]");
    ProfileFile file(path("f.ini"));
    file.write("Empty", "k", "v");
    file.write("End", "e", "1");
    ASSERT_EQ(file.commit(), std::nullopt);
    EXPECT_EQ(readBytes(path("f.ini")),
              "[Empty]\r\nk=v\r\n; nothing yet\r\n[Other]\r\na=1\r\n[End]\r\ne=1\r\n");
}

TEST_F(ProfileFileTest, WritesOfOneHandleAreReadBackBeforeCommit) {
    ProfileFile file(path("f.ini"));
    file.write("S", "k", "one");
    EXPECT_EQ(file.read("s", "K", Fallback), "one");
    file.write("S", "k", "two");
    EXPECT_EQ(file.read("S", "k", Fallback), "two");
    // Both writes are still held by the handle: a file found here would mean that a write had gone
    // out before commit.
    EXPECT_FALSE(QFileInfo::exists(path("f.ini")));
    ASSERT_EQ(file.commit(), std::nullopt);
    EXPECT_EQ(readBytes(path("f.ini")), "[S]\r\nk=two\r\n");
}

// Values that a plain profile line would change on the way back.
const QByteArray TrickyValues[] = {
    "",
    " leading blank",
    "trailing blank ",
    "\ttab\t",
    "\"double quoted\"",
    "'single quoted'",
    "\"",
    "'",
    "\"\"",
    "\" x '",
    "a\"b'c",
    "x=y=z",
    "; not a comment",
    "[not a section]",
    "Windows-1252 \x80\x81\x8D\xE9\xFF",
    bytesOf("nul\0inside"),
    QByteArray(5000, 'L'),
};

// The flag chooses between a file that starts with a byte order mark and one without, because a
// value travels through a conversion to UTF-8 in the first and not in the second.
class ValueRoundTrip : public TempDirTest,
                       public ::testing::WithParamInterface<std::tuple<bool, QByteArray>> {};

TEST_P(ValueRoundTrip, ReadsBackExactlyAsWritten) {
    const auto& [utf8File, value] = GetParam();
    writeBytes(path("f.ini"), utf8File ? "\xEF\xBB\xBF[Other]\r\nk=1\r\n" : "[Other]\r\nk=1\r\n");
    ProfileFile writer(path("f.ini"));
    writer.write("Values", "v", value);
    // A neighbour written after the tricky value shows that the value ended where it should and
    // did not spill into the next line.
    writer.write("Values", "after", "still here");
    ASSERT_EQ(writer.commit(), std::nullopt);

    // A new handle has to parse the file, whereas the writer could answer from what it still
    // holds.
    ProfileFile reader(path("f.ini"));
    EXPECT_EQ(reader.read("Values", "v", Fallback), value);
    EXPECT_EQ(reader.read("Values", "after", Fallback), "still here");
    EXPECT_EQ(reader.read("Other", "k", Fallback), "1");
}

INSTANTIATE_TEST_SUITE_P(PlainAndUtf8, ValueRoundTrip,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(TrickyValues)));

// A single refused name fails the whole commit: the good write of "a" before it must not reach the
// file either.
TEST_F(ProfileFileTest, NameThatCannotBeHeldIsRefusedAndNothingWritten) {
    // Each comes after a write that the file's order takes, and names a key that could follow.
    const QByteArray before = "[S]\r\na=1\r\nb=2=y\r\n";
    // Written as a line, key "b=2" with value "y" would be b=2=y, which the file already has as
    // key "b" with value "2=y". A name starting with ";" would turn its line into a comment, an
    // empty or blank one would leave no name, and a CR or LF would cut the line in two. A break at
    // the very end of a name is refused as well.
    const std::array<const char*, 2> badNames[] = {{"S", "b=2"},  {"S", "[b"},  {"S", ";b"},
                                                   {"S", ""},     {"S", " "},   {"S", "b\n"},
                                                   {"S", "b\rc"}, {"S\n", "b"}, {"S\rT", "b"}};
    writeBytes(path("f.ini"), before);
    // Each name gets a new handle, since a refusal fails everything written through its handle and
    // would hide whether the next name is refused by itself.
    for (const auto& [section, key] : badNames) {
        ProfileFile file(path("f.ini"));
        file.write("S", "a", "x");
        file.write(section, key, "y");
        EXPECT_TRUE(file.commit().has_value()) << section << " / " << key;
        EXPECT_EQ(readBytes(path("f.ini")), before);
    }
    // The same in a section the file lacks, for a handle told that each key is written once.
    for (const auto& [section, key] : badNames) {
        ProfileFile file(path("f.ini"));
        file.expectDistinctKeys();
        file.write("N", "a", "x");
        // Turns "S" into "N", "S\n" into "N\n" and "S\rT" into "N\rT", so the bad section names
        // stay bad while the good one names a section that has to be created.
        file.write(QByteArray(section).replace('S', 'N'), key, "y");
        EXPECT_TRUE(file.commit().has_value()) << section << " / " << key;
        EXPECT_EQ(readBytes(path("f.ini")), before);
    }
}

TEST_F(ProfileFileTest, RefusedWriteLeavesTheNextOneItsLine) {
    // The file repeats a key: a write after a refused one still belongs to its first line,
    // also for a handle told that each key is written once.
    writeBytes(path("f.ini"), "[S]\r\na=1\r\nb=2\r\nb=3\r\n");
    for (const bool distinct : {false, true}) {
        ProfileFile file(path("f.ini"));
        if (distinct) file.expectDistinctKeys();
        file.write("S", "a", "x");
        file.write("S", "c=d", "refused");
        file.write("S", "b", "y");
        using Entries = QList<std::pair<QByteArray, QByteArray>>;
        // The refused key is not listed, and "y" lands on b=2, the first of the two b lines. The
        // line b=3 stays hidden behind it, so "b" appears once.
        EXPECT_EQ(file.entries("S"), (Entries{{"a", "x"}, {"b", "y"}})) << distinct;
        // The refusal is remembered: the valid write that came after it does not make the commit
        // succeed.
        EXPECT_TRUE(file.commit().has_value());
    }
}

// Stored as it is, "a\nb" would read back as "a" with a stray line "b" after it, so such a value
// is refused. One break at the end, as in "a\r", is enough.
TEST_F(ProfileFileTest, ValueWithLineBreakIsRefusedAndNothingWritten) {
    const QByteArray before = "[S]\r\nk=old\r\n";
    writeBytes(path("f.ini"), before);
    for (const QByteArray value : {QByteArray("a\r\nb"), QByteArray("a\nb"), QByteArray("a\r"),
                                   QByteArray("a long value\n over a line")}) {
        for (const bool distinct : {false, true}) {
            ProfileFile file(path("f.ini"));
            if (distinct) file.expectDistinctKeys();
            file.write("S", "k", "fine");
            file.write("S", "other", value);
            // The message names the file in the platform's own path form, and the acceptable write
            // of "k" is dropped along with the bad one.
            EXPECT_EQ(file.commit(),
                      "Unable to write to " + QDir::toNativeSeparators(path("f.ini")));
            EXPECT_EQ(readBytes(path("f.ini")), before);
        }
    }
    // The same refusal where no file exists yet: the failed commit must not leave behind a new
    // file with just the good key.
    for (const bool distinct : {false, true}) {
        ProfileFile fresh(path("fresh.ini"));
        if (distinct) fresh.expectDistinctKeys();
        fresh.write("S", "k", "fine");
        fresh.write("S", "l", "a long value\n over a line");
        EXPECT_TRUE(fresh.commit().has_value());
        EXPECT_FALSE(QFileInfo::exists(path("fresh.ini")));
    }
}

// Places where no file can be written, each beside a regular file that must survive.
class UnwritablePath : public TempDirTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnwritablePath, FailsWithItsPathAndChangesNothing) {
    writeBytes(path("plain.txt"), "plain content");
    const QString target = path(GetParam());
    ProfileFile file(target);
    // A path that cannot be opened reads like a missing file: the caller gets the default, and the
    // trouble is reported at commit.
    EXPECT_EQ(file.read("S", "k", Fallback), Fallback);
    file.write("S", "k", "v");
    EXPECT_EQ(file.commit(), "Unable to write to " + QDir::toNativeSeparators(target));
    EXPECT_EQ(readBytes(path("plain.txt")), "plain content");
    EXPECT_FALSE(QFileInfo::exists(target));
}

// The first path treats a regular file as a directory, the second lies in a directory that does
// not exist. commit has to report the second as a failure, not create the directory.
INSTANTIATE_TEST_SUITE_P(Paths, UnwritablePath,
                         ::testing::Values("plain.txt/inside.ini", "no-such-dir/f.ini"));

// A write that puts a finished file in the place of the old one could displace a directory of that
// name, so the test checks that it is still a directory afterwards.
TEST_F(ProfileFileTest, DirectoryInPlaceOfFileIsNeverReplaced) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.ini"));
    ProfileFile file(path("taken.ini"));
    file.write("S", "k", "v");
    EXPECT_EQ(file.commit(), "Unable to write to " + QDir::toNativeSeparators(path("taken.ini")));
    EXPECT_TRUE(QFileInfo(path("taken.ini")).isDir());
}

#ifdef Q_OS_UNIX
TEST_F(ProfileFileTest, FailedWriteLeavesExistingFileAsItWas) {
    const QByteArray before = "[S]\r\nk=old\r\n";
    writeBytes(path("f.ini"), before);
    ProfileFile file(path("f.ini"));
    // Twice the limit, so the new content cannot fit whatever else the file holds, and the write
    // breaks off partway.
    file.write("S", "k", QByteArray(2 * FileSizeLimit::Bytes, 'n'));
    std::optional<QString> error;
    {
        // The limit is confined to this block, which is why the error is declared outside it: the
        // checks below run after the limit object is gone.
        FileSizeLimit limit;
        error = file.commit();
    }
    EXPECT_EQ(error, "Unable to write to " + QDir::toNativeSeparators(path("f.ini")));
    EXPECT_EQ(readBytes(path("f.ini")), before);
    // A listing with f.ini alone shows that no partly written helper file stayed beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.ini"});
}
#endif

// One damaged or unusual file with a single lookup in it. The same text is also used to check that
// a write leaves the existing bytes alone.
struct BadInput {
    // Becomes part of the test's name, so it must be unique in the table and made of characters
    // that GoogleTest accepts there.
    const char* name;
    QByteArray text;
    const char* section;
    const char* key;
    QByteArray expected;
};

// The fixed seed gives the same bytes in each run, so a failure can be repeated and the expected
// default for the Binary case stays valid.
QByteArray randomBytes(int size) {
    std::mt19937 generator(1234);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(generator() & 0xFF);
    return bytes;
}

// Texts with a NUL inside go through bytesOf, because a QByteArray made from a plain literal ends
// at the first NUL and would drop the part under test.
const BadInput BadInputs[] = {
    {"Empty", "", "S", "k", Fallback},
    {"OnlyByteOrderMark", "\xEF\xBB\xBF", "S", "k", Fallback},
    {"Binary", randomBytes(64 * 1024), "S", "k", Fallback},
    {"NulBytes", bytesOf("[S]\r\nk=a\0b\r\n[T\0]\r\nx=1\r\n"), "S", "k", bytesOf("a\0b")},
    {"MegabyteLine", "[S]\r\nk=" + QByteArray(1 << 20, 'v') + "\r\nnext=1\r\n", "S", "next", "1"},
    {"MegabyteValue", "[S]\r\nk=" + QByteArray(1 << 20, 'v') + "\r\n", "S", "k",
     QByteArray(1 << 20, 'v')},
    {"LongValueReadWhole", "[S]\r\nk=" + QByteArray(1500, 'w') + "\r\n", "S", "k",
     QByteArray(1500, 'w')},
    {"LfOnly", "[A]\nk=1\n[S]\nk=2\n", "S", "k", "2"},
    {"CrOnly", "[A]\rk=1\r[S]\rk=2\r", "S", "k", "2"},
    {"NoFinalLineEnd", "[S]\r\nk=last", "S", "k", "last"},
    {"RepeatedSections", "[S]\r\nk=1\r\n[S]\r\nk=2\r\n[s]\r\nj=3\r\n", "S", "j", Fallback},
    {"RepeatedKeys", "[S]\r\nK=1\r\nk=2\r\n", "S", "k", "1"},
    {"LineWithoutEquals", "[S]\r\nk\r\n", "S", "k", Fallback},
    // A key without "=" holds no value and hides the later lines of its key.
    {"LineWithoutEqualsHidesLaterLines", "[S]\r\n  K \r\nk=1\r\n", "S", "k", Fallback},
    {"LineWithoutEqualsHidesNoOtherKey", "[S]\r\nj\r\nk=1\r\n", "S", "k", "1"},
    // "[" without "]" is no header: its line is a key of the section before it.
    {"UnclosedHeader", "[S\r\nk=1\r\n", "S", "k", Fallback},
    {"UnclosedHeaderKeepsTheSectionBefore", "[A]\r\n[S\r\nk=1\r\n", "A", "k", "1"},
    {"UnclosedHeaderIsAKey", "[A]\r\n[S\r\n[S=v\r\n", "A", "[S", Fallback},
    {"BracketsOnly", "[[[[\r\n]]]]\r\n[]\r\n=\r\n", "S", "k", Fallback},
    {"EmptyKeyName", "[S]\r\n=nameless\r\nk=1\r\n", "S", "k", "1"},
    {"HeaderAtEndWithoutLineEnd", "[A]\r\nk=1\r\n[S]", "S", "k", Fallback},
};

class BadInputFile : public TempDirTest, public ::testing::WithParamInterface<BadInput> {};

// Checks reading first and writing second. Reading gives the value or the default without touching
// the file. Writing a section that the text lacks then adds to its end, however damaged the text
// before it is.
TEST_P(BadInputFile, ReadsValueOrDefaultAndWritesAroundIt) {
    const BadInput& c = GetParam();
    writeBytes(path("bad.ini"), c.text);
    {
        ProfileFile file(path("bad.ini"));
        EXPECT_EQ(file.read(c.section, c.key, Fallback), c.expected);
        EXPECT_EQ(file.read("Not There", "k", Fallback), Fallback);
    }
    EXPECT_EQ(readBytes(path("bad.ini")), c.text);

    ProfileFile writer(path("bad.ini"));
    writer.write("Added Section", "added", "value");
    ASSERT_EQ(writer.commit(), std::nullopt);
    const QByteArray after = readBytes(path("bad.ini"));
    // The old content must be an exact prefix, so nothing in it may be repaired or converted.
    // Where the last line is unfinished, its line end comes after this prefix.
    EXPECT_TRUE(after.startsWith(c.text));
    EXPECT_EQ(ProfileFile(path("bad.ini")).read("added section", "ADDED", Fallback), "value");
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadInputFile, ::testing::ValuesIn(BadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// A file with malformed lines before and after one write. The value written is "new" in each case,
// set by the test itself.
struct MalformedWrite {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    QByteArray after;
};

// A key line without "=" counts as the key's line and gets its value there: "  Key " becomes "
// Key=new", losing the blanks after the name, and key=old below stays hidden. A last line changed
// in place gains no line end. "[B" opens no section, so b=2 under it belongs to A, and a write to
// section B has to add a real [B] at the end.
const MalformedWrite MalformedWrites[] = {
    {"KeyWithoutEqualsIsReplaced", "[S]\r\n  Key \r\nkey=old\r\n", "S", "KEY",
     "[S]\r\n  Key=new\r\nkey=old\r\n"},
    {"KeyWithoutEqualsOnTheLastLine", "[S]\r\nk", "S", "k", "[S]\r\nk=new"},
    {"KeyAfterUnclosedHeaderIsOfTheSectionBefore", "[A]\r\na=1\r\n[B\r\nb=2\r\n", "A", "b",
     "[A]\r\na=1\r\n[B\r\nb=new\r\n"},
    {"AddedKeyFollowsTheUnclosedHeader", "[A]\r\na=1\r\n[B\r\n", "A", "c",
     "[A]\r\na=1\r\n[B\r\nc=new\r\n"},
    {"UnclosedHeaderNamesNoSection", "[A]\r\n[B\r\nb=2\r\n", "B", "b",
     "[A]\r\n[B\r\nb=2\r\n[B]\r\nb=new\r\n"},
};

class MalformedLineWrite : public TempDirTest,
                           public ::testing::WithParamInterface<MalformedWrite> {};

// Writing must choose the line that reading would find. If the two disagreed, a write could
// succeed and the old value would still be read back, which the last check would show.
TEST_P(MalformedLineWrite, WritesWhereReadingFindsTheKey) {
    const MalformedWrite& c = GetParam();
    writeBytes(path("f.ini"), c.before);
    ProfileFile file(path("f.ini"));
    file.write(c.section, c.key, "new");
    ASSERT_EQ(file.commit(), std::nullopt);
    EXPECT_EQ(readBytes(path("f.ini")), c.after);
    EXPECT_EQ(ProfileFile(path("f.ini")).read(c.section, c.key, Fallback), "new");
}

INSTANTIATE_TEST_SUITE_P(Lines, MalformedLineWrite, ::testing::ValuesIn(MalformedWrites),
                         [](const auto& info) { return std::string(info.param.name); });

// k2 exists and changes in place, while k1 and k3 are added after the last key line in the order
// of their first writes. The later "K1" replaces the pending value of k1 but neither its place nor
// its spelling, giving k1=again. "New" and "new" are one section, and z=1 gets its missing line
// end before y=2.
TEST_F(ProfileFileTest, ManyWritesOfOneHandleKeepTheirOrderAndLastValue) {
    writeBytes(path("f.ini"), "[B]\r\nkeep=1\r\nk2=old\r\n[A]\r\nz=1");
    ProfileFile file(path("f.ini"));
    for (int i = 1; i <= 3; ++i)
        file.write("b", "k" + QByteArray::number(i), "v" + QByteArray::number(i));
    file.write("New", "n", "1");
    file.write("a", "y", "2");
    file.write("B", "K1", "again");
    file.write("new", "m", "2");
    ASSERT_EQ(file.commit(), std::nullopt);
    EXPECT_EQ(readBytes(path("f.ini")),
              "[B]\r\nkeep=1\r\nk2=v2\r\nk1=again\r\nk3=v3\r\n[A]\r\nz=1\r\ny=2\r\n"
              "[New]\r\nn=1\r\nm=2\r\n");
}

TEST_F(ProfileFileTest, EntriesListEachKeyOnceInFileOrder) {
    writeBytes(path("f.ini"), "[X]\r\nextra1=a\r\n[ExtraFields]\r\nextrafields=2\r\n; c=1\r\n"
                              "Extra2 = \" b \"\r\nEXTRA2=dup\r\nnoequals\r\nextra1=c\r\n"
                              "extra3\r\nextra3=hidden\r\n"
                              "[Y]\r\nextra9=z\r\n");
    ProfileFile file(path("f.ini"));
    using Entries = QList<std::pair<QByteArray, QByteArray>>;
    // The comment line and noequals yield no entry. Extra2 appears once, with its first value and
    // without its quotes. The bare extra3 holds no value and also hides extra3=hidden. The extra1
    // of section X plays no part, so the value here is "c".
    EXPECT_EQ(file.entries("extrafields"),
              (Entries{{"extrafields", "2"}, {"Extra2", " b "}, {"extra1", "c"}}));
    EXPECT_TRUE(file.entries("Missing").isEmpty());
}

// Writes that follow the file's key lines are merged as they come; these sequences leave that
// order at every kind of point and must give what one pass over all the writes gives.
struct WriteSequence {
    const char* name;
    QByteArray before;
    QList<std::array<const char*, 3>> writes; // section, key, value
    QByteArray after;
};

// In MissingKeyInTheMiddle, "b" has no line between a and c, yet c=3 must still be found and
// changed in place, and b=y is then added after it. A value that would lose its blanks or quotes
// on reading is stored in double quotes, so 'v' becomes "'v'". Lines changed in place keep their
// line end or the lack of one, as t=w at the end of a file shows.
const WriteSequence WriteSequences[] = {
    {"RepeatedKeyWritesItsFirstLineTwice",
     "[S]\r\na=1\r\na=2\r\n",
     {{"S", "a", "x"}, {"S", "a", "y"}},
     "[S]\r\na=y\r\na=2\r\n"},
    {"KeyWrittenAgainAfterLaterKeys",
     "[S]\r\na=1\r\nb=2\r\n",
     {{"S", "a", "x"}, {"S", "b", "y"}, {"s", "A", "z"}},
     "[S]\r\na=z\r\nb=y\r\n"},
    {"MissingKeyInTheMiddle",
     "[S]\r\na=1\r\nc=3\r\n[T]\r\nt=1\r\n",
     {{"S", "a", "x"}, {"S", "b", "y"}, {"S", "c", "z"}, {"T", "t", "w"}},
     "[S]\r\na=x\r\nc=z\r\nb=y\r\n[T]\r\nt=w\r\n"},
    {"SectionWrittenAgainAfterTheNext",
     "[S]\r\n; note\r\na=1\r\n\r\nb\r\n[T]\r\nt=1",
     {{"S", "a", "x"}, {"S", "b", "y"}, {"T", "t", "w"}, {"S", "c", "z"}},
     "[S]\r\n; note\r\na=x\r\n\r\nb=y\r\nc=z\r\n[T]\r\nt=w"},
    {"SectionsOutOfFileOrder",
     "[S]\r\na=1\r\n[T]\r\nt=1\r\n",
     {{"T", "t", "w"}, {"S", "a", "x"}},
     "[S]\r\na=x\r\n[T]\r\nt=w\r\n"},
    {"OnlyTheFirstOfRepeatedSections",
     "[S]\r\na=1\r\n[s]\r\na=9\r\n",
     {{"S", "a", "x"}, {"S", "b", "y"}},
     "[S]\r\na=x\r\nb=y\r\n[s]\r\na=9\r\n"},
    {"KeySpellingAndBlanksKept",
     "[Site]\r\n  Key =  1 \r\nOther=2",
     {{" SITE ", "key", " q "}, {"site", "OTHER", "'v'"}},
     "[Site]\r\n  Key =\" q \"\r\nOther=\"'v'\""},
    {"SectionWithEmptyName", "[]\r\na=1\r\n", {{"", "a", "x"}}, "[]\r\na=x\r\n"},
    {"OutOfOrderWritesLeaveTheLaterLineOfAKey",
     "[S]\r\na=1\r\nb=2\r\nA=3\r\n",
     {{"S", "b", "x"}, {"S", "a", "y"}, {"S", "c", "z"}},
     "[S]\r\na=y\r\nb=x\r\nA=3\r\nc=z\r\n"},
    {"NewSectionAfterMergedOnes",
     "[S]\r\na=1",
     {{"S", "a", "x"}, {"N", "n", "1"}, {"S", "a", "y"}},
     "[S]\r\na=y\r\n[N]\r\nn=1\r\n"},
    {"NewSectionsAndKeysAfterTheLastLine",
     "[S]\r\na=1",
     {{"S", "a", "x"}, {"N", "n", " 1 "}, {"T", "t", "2"}, {"n", "M", "3"}, {"S", "b", "y"}},
     "[S]\r\na=x\r\nb=y\r\n[N]\r\nn=\" 1 \"\r\nM=3\r\n[T]\r\nt=2\r\n"},
    {"ValuesWrittenAgainAsTheyStand",
     "[S]\r\na=1\r\nB=\" 2 \"\r\nc=x=y\r\n; note\r\nd=\r\n[T]\r\nt=x",
     {{"S", "a", "1"}, {"S", "b", " 2 "}, {"S", "c", "x=y"}, {"S", "d", ""}, {"T", "t", "x"}},
     "[S]\r\na=1\r\nB=\" 2 \"\r\nc=x=y\r\n; note\r\nd=\r\n[T]\r\nt=x"},
    {"ValuesOfNewLengths",
     "[S]\r\na=1\r\nb\r\nc=3\r\n",
     {{"S", "a", "2"}, {"S", "b", "2"}, {"S", "c", "33"}},
     "[S]\r\na=2\r\nb=2\r\nc=33\r\n"},
};

// Whether the writes name no key of a section twice, as a handle told so may rely on.
template <typename Writes> bool eachKeyOnce(const Writes& writes) {
    // Holds names in the form in which they are matched, so that " SITE "/"key" and "Site"/"KEY"
    // count as the same key.
    QSet<QByteArray> seen;
    for (const auto& [section, key, value] : writes) {
        // The line feed keeps section and key apart: without it, "a" with "bc" and "ab" with "c"
        // would give the same text. No name that can be written contains one.
        const QByteArray name =
            QByteArray(section).trimmed().toLower() + '\n' + QByteArray(key).trimmed().toLower();
        if (seen.contains(name)) return false;
        seen.insert(name);
    }
    return true;
}

class WriteSequenceTest : public TempDirTest,
                          public ::testing::WithParamInterface<WriteSequence> {};

TEST_P(WriteSequenceTest, GivesWhatOnePassGives) {
    const WriteSequence& c = GetParam();
    for (const bool distinct : {false, true}) {
        // Promising distinct keys for a sequence that repeats one would break the handle's
        // precondition, so such a sequence runs just once, without the promise.
        if (distinct && !eachKeyOnce(c.writes)) continue;
        // Written again for each pass, because the commit of the first pass has already changed
        // the file.
        writeBytes(path("f.ini"), c.before);
        ProfileFile file(path("f.ini"));
        if (distinct) file.expectDistinctKeys();
        for (const auto& [section, key, value] : c.writes)
            file.write(section, key, value);
        ASSERT_EQ(file.commit(), std::nullopt);
        EXPECT_EQ(readBytes(path("f.ini")), c.after) << (distinct ? "keys written once" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, WriteSequenceTest, ::testing::ValuesIn(WriteSequences),
                         [](const auto& info) { return std::string(info.param.name); });

// Random small files and write sequences, half of them following the file's key lines: the
// writes of one handle must give what a handle per write gives, also when told that each key
// is written once where that holds.
TEST_F(ProfileFileTest, WritesOfOneHandleGiveWhatAHandlePerWriteGives) {
    // Several spellings stand for one name, such as "S", "s" and " S ", so the random files and
    // writes often repeat sections and keys.
    const char* const sections[] = {"S", "s", "T", " S ", "U"};
    const char* const keys[] = {"a", "A", "b", "c", "k1", "K1", " a", "d"};
    const char* const lineEnds[] = {"\r\n", "\n", "\r"};
    // A fixed seed makes the round number in a failure message enough to meet the same file and
    // writes again.
    std::mt19937 random(20261216);
    auto pick = [&](const auto& from) { return from[random() % std::size(from)]; };
    for (int round = 0; round < 600; ++round) {
        QByteArray before;
        QList<std::array<QByteArray, 3>> writes; // section, key, value
        // Key lines before the first header belong to no section. The writes made from them go to
        // "S", which the file may not have yet.
        QByteArray section = "S";
        const int lines = int(random() % 12);
        for (int i = 0; i < lines; ++i) {
            // Out of ten, 0 and 1 give a header, 2 a comment, 3 an empty line, 4 a key without
            // "=", and 5 to 9 a key with a value.
            const unsigned kind = random() % 10;
            if (kind < 2) {
                section = pick(sections);
                before += '[' + section + ']';
                section = section.trimmed();
            } else if (kind == 2) {
                before += "; note";
            } else if (kind >= 4) {
                const QByteArray key = pick(keys);
                before += key;
                if (kind > 4) before += (random() % 2 ? " = " : "=") + QByteArray::number(i);
                // Odd rounds write to each key line as it is made, so the writes follow the file's
                // order. Even rounds have just the stray writes below.
                if (round % 2) writes.append({section, key.trimmed(), "w" + QByteArray::number(i)});
            }
            // The last line gets a line end about half the time, so adding after an unfinished
            // line is covered too.
            if (i + 1 < lines || random() % 2) before += pick(lineEnds);
            // A stray write to a random place, after about one line in six, breaks the file order.
            // One in four of them has outer blanks in its value and so needs quotes.
            if (random() % 6 == 0)
                writes.append({pick(sections), pick(keys), random() % 4 ? "x" : " x "});
        }
        if (round % 7 == 0) before.prepend("\xEF\xBB\xBF");
        writeBytes(path("one.ini"), before);
        writeBytes(path("each.ini"), before);
        writeBytes(path("once.ini"), before);
        const bool keysOnce = eachKeyOnce(writes);
        ProfileFile one(path("one.ini"));
        ProfileFile once(path("once.ini"));
        // The promise is made in each round, but where keys repeat the handle is given no writes,
        // and its commit has nothing to do.
        once.expectDistinctKeys();
        for (const auto& [s, k, v] : writes) {
            one.write(s, k, v);
            if (keysOnce) once.write(s, k, v);
            // The yardstick: a new handle for each write parses the file afresh and can carry
            // nothing over from the write before.
            ProfileFile each(path("each.ini"));
            each.write(s, k, v);
            ASSERT_EQ(each.commit(), std::nullopt);
        }
        ASSERT_EQ(one.commit(), std::nullopt);
        ASSERT_EQ(once.commit(), std::nullopt);
        ASSERT_EQ(readBytes(path("one.ini")), readBytes(path("each.ini")))
            << "round " << round
            << ", file before: " << before.toPercentEncoding(" =;[]").constData();
        if (keysOnce)
            ASSERT_EQ(readBytes(path("once.ini")), readBytes(path("each.ini")))
                << "keys written once, round " << round
                << ", file before: " << before.toPercentEncoding(" =;[]").constData();
    }
}

TEST_F(ProfileFileTest, ManyKeysInFileOrderAreAllWritten) {
    // Many keys, with one repeated in the file, whose later line must stay.
    QByteArray before = "[S]\r\n";
    QByteArray after = "[S]\r\n";
    for (int i = 0; i < 3000; ++i) {
        before += "k" + QByteArray::number(i) + "=old\r\n";
        after += "k" + QByteArray::number(i) + "=new" + QByteArray::number(i) + "\r\n";
    }
    // Matches k7 without regard to case, so it is a later line of a key already in the file. It
    // must keep its value, and it is also the last key line, after which extra=1 goes.
    before += "K7=hidden\r\n";
    after += "K7=hidden\r\nextra=1\r\n";
    writeBytes(path("f.ini"), before);
    ProfileFile file(path("f.ini"));
    for (int i = 0; i < 3000; ++i)
        file.write("S", "k" + QByteArray::number(i), "new" + QByteArray::number(i));
    // Goes back to an early key after the last one was written. It must reach the first k7 line,
    // not the K7 line at the end.
    file.write("S", "k7", "new7");
    file.write("S", "extra", "1");
    ASSERT_EQ(file.commit(), std::nullopt);
    EXPECT_EQ(readBytes(path("f.ini")), after);
}

TEST_F(ProfileFileTest, ManyKeysOutOfFileOrderAndInANewFileAreAllWritten) {
    // The file holds the keys backwards, and one of them twice; each key is written twice.
    QByteArray before = "[S]\r\n";
    QByteArray after = "[S]\r\n";
    QByteArray fresh = "[S]\r\n";
    // The loop counts down, so the existing file runs from k2999 to k0 while the writes run from
    // k0 up. The expected new file follows the writes: at i = 2999 it gets k0.
    for (int i = 2999; i >= 0; --i) {
        before += "k" + QByteArray::number(i) + "=old\r\n";
        after += "k" + QByteArray::number(i) + "=new" + QByteArray::number(i) + "\r\n";
        fresh +=
            "k" + QByteArray::number(2999 - i) + "=new" + QByteArray::number(2999 - i) + "\r\n";
    }
    before += "K7=hidden\r\n";
    after += "K7=hidden\r\n";
    writeBytes(path("f.ini"), before);
    // The same writes go to a file that has all the keys and to one that does not exist, which
    // differ in the expected order: file order in the first, order of first write in the second.
    for (const char* name : {"f.ini", "new.ini"}) {
        ProfileFile file(path(name));
        for (int i = 0; i < 3000; ++i)
            file.write("S", "k" + QByteArray::number(i), "first");
        // The second pass replaces each value while its first write is still pending, so "first"
        // must not show up in either file.
        for (int i = 0; i < 3000; ++i)
            file.write("S", "k" + QByteArray::number(i), "new" + QByteArray::number(i));
        ASSERT_EQ(file.commit(), std::nullopt);
    }
    EXPECT_EQ(readBytes(path("f.ini")), after);
    EXPECT_EQ(readBytes(path("new.ini")), fresh);
}

} // namespace
