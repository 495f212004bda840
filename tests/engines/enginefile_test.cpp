/*
 * Saves engine definitions to temporary files, then compares the stored bytes and the definition
 * read back from them. The readers and writers return nothing on success and a message on failure;
 * a refused read leaves the caller's definition alone, and a failed write leaves the file alone.
 * The later tests cover the parts around this: the parser for counts, the rules for engine names,
 * the paths built from them, and the small helpers for extra fields and address boxes.
 */
#include "engines/enginefile.h"

#include <QDir>
#include <QFileInfo>

#include <climits>

#include "files/profilefile.h"
#include "samples.h"
#include "tempfiles.h"

namespace {

class EngineFileTest : public TempDirTest {};

TEST_F(EngineFileTest, DefinitionReadsBackAsWritten) {
    const EngineDefinition engine = Samples::fullEngine();
    ASSERT_EQ(writeEngineDefinition(path("e.tnx"), engine), std::nullopt);
    EngineDefinition read;
    ASSERT_EQ(readEngineDefinition(path("e.tnx"), read), std::nullopt);
    EXPECT_EQ(read, engine);
}

TEST_F(EngineFileTest, NewFileHasTheDefinitionLayout) {
    EngineDefinition engine;
    engine.name = "E";
    engine.addUrl = "add";
    engine.method = "GET";
    engine.action = "act";
    // The values f0 to f14 follow the index order of the standard fields, so a field stored under
    // the wrong key shows up as a wrong number in the expected text.
    for (int i = 0; i < StandardFieldCount; ++i)
        engine.fields[i] = "f" + QByteArray::number(i);
    // A single filled category shows that empty ones get a line too: "98=" stands before
    // "99=Misc".
    engine.categories[99] = "Misc";
    engine.extraFields = {"mode,add", "lang,en"};
    ASSERT_EQ(writeEngineDefinition(path("e.tnx"), engine), std::nullopt);

    // Compared byte for byte, so the order of sections and keys, their spelling and the CRLF line
    // ends are all part of the format.
    QByteArray expected = "[SITE]\r\nSITENAME=E\r\nURL=add\r\nMETHOD=GET\r\nACTION=act\r\n"
                          "[FIELDS]\r\nURL=f0\r\nTITLE=f1\r\nDESC=f2\r\nCATEGORY=f3\r\n"
                          "KEYWORDS=f4\r\nNAME=f5\r\nEMAIL=f6\r\nCOMPANY=f7\r\nFAX=f8\r\n"
                          "PHONE=f9\r\nCOUNTRY=f10\r\nZIP=f11\r\nSTATE=f12\r\nCITY=f13\r\n"
                          "ADDRESS=f14\r\n"
                          "[Categories]\r\n";
    for (int i = 0; i < Categories::Count; ++i)
        expected += QByteArray::number(i) + '=' + (i == 99 ? "Misc" : "") + "\r\n";
    expected += "[ExtraFields]\r\nextrafields=2\r\nextra1=mode,add\r\nextra2=lang,en\r\n";
    EXPECT_EQ(readBytes(path("e.tnx")), expected);
}

TEST_F(EngineFileTest, AddedChoicesFollowEverythingElseOnlyOnceSet) {
    EngineDefinition engine = Samples::fullEngine();
    ASSERT_EQ(writeEngineDefinition(path("e.tnx"), engine), std::nullopt);
    const QByteArray plain = readBytes(path("e.tnx"));
    // With the options at their defaults neither section is written, so such a file holds nothing
    // beyond the basic layout.
    EXPECT_FALSE(plain.contains("[Form]") || plain.contains("[Session]"));

    engine.options = {"UTF-8", true, {"_token", "csrf"}};
    ASSERT_EQ(writeEngineDefinition(path("e.tnx"), engine), std::nullopt);
    // The earlier bytes must reappear unchanged as the start of the new file. The fresh field
    // names are numbered from 1 after their count: FreshFields=2, then Fresh1 and Fresh2.
    EXPECT_EQ(readBytes(path("e.tnx")),
              plain + "[Form]\r\nCharset=UTF-8\r\n[Session]\r\nOpenAddPage=1\r\n"
                      "FreshFields=2\r\nFresh1=_token\r\nFresh2=csrf\r\n");
    EngineDefinition read;
    ASSERT_EQ(readEngineDefinition(path("e.tnx"), read), std::nullopt);
    EXPECT_EQ(read, engine);

    // Turned off again, the choices are stored as off, not left standing.
    engine.options = {};
    // This save goes over a file that already has both sections. Leaving default options out, as
    // for a new file, would let the old values be read again.
    ASSERT_EQ(writeEngineDefinition(path("e.tnx"), engine), std::nullopt);
    ASSERT_EQ(readEngineDefinition(path("e.tnx"), read), std::nullopt);
    EXPECT_EQ(read.options, EngineOptions{});
    // Fresh1 and Fresh2 remain in the file, but the count of 0 keeps the reader from taking them
    // up, which is why the options still read back as the defaults.
    EXPECT_TRUE(readBytes(path("e.tnx"))
                    .endsWith("[Form]\r\nCharset=\r\n[Session]\r\n"
                              "OpenAddPage=0\r\nFreshFields=0\r\n"
                              "Fresh1=_token\r\nFresh2=csrf\r\n"));
}

TEST_F(EngineFileTest, NoExtraFieldsStoresZeroCountOnly) {
    ASSERT_EQ(writeEngineDefinition(path("e.tnx"), EngineDefinition{}), std::nullopt);
    EXPECT_TRUE(readBytes(path("e.tnx")).endsWith("[ExtraFields]\r\nextrafields=0\r\n"));
    using Entries = QList<std::pair<QByteArray, QByteArray>>;
    // The section holds the count and nothing else; no empty extra1 is stored.
    EXPECT_EQ(ProfileFile(path("e.tnx")).entries("ExtraFields"), (Entries{{"extrafields", "0"}}));
}

TEST_F(EngineFileTest, FewerExtraFieldsKeepSurplusKeysButReadOnlyTheCount) {
    EngineDefinition engine = Samples::fullEngine();
    engine.extraFields = {"a,1", "b,2", "c,3", "d,4", "e,5"};
    ASSERT_EQ(writeEngineDefinition(path("e.tnx"), engine), std::nullopt);
    // The second save goes over the first: it replaces the count and entries 1 and 2 and removes
    // no key, so entries 3 to 5 keep their old values.
    engine.extraFields = {"x,1", "y,2"};
    ASSERT_EQ(writeEngineDefinition(path("e.tnx"), engine), std::nullopt);

    const ProfileFile file(path("e.tnx"));
    EXPECT_EQ(file.read("ExtraFields", "extrafields", {}), "2");
    // The key is stored as "extra1" but asked for as "Extra1"; lookup ignores letter case.
    EXPECT_EQ(file.read("ExtraFields", "Extra1", {}), "x,1");
    EXPECT_EQ(file.read("ExtraFields", "Extra3", {}), "c,3");
    EXPECT_EQ(file.read("ExtraFields", "Extra5", {}), "e,5");
    EngineDefinition read;
    ASSERT_EQ(readEngineDefinition(path("e.tnx"), read), std::nullopt);
    // The count decides what is read. With 2 stored, the surplus third to fifth entries never
    // reach the definition.
    EXPECT_EQ(read.extraFields, (QList<QByteArray>{"x,1", "y,2"}));
    EXPECT_EQ(read, engine);
}

TEST_F(EngineFileTest, SavingAgainRewritesValuesWhereTheyStand) {
    // The section and key are in lower case and OwnKey is not one the writer knows, so this file
    // tests both matching without regard to case and the keeping of foreign lines.
    writeBytes(path("e.tnx"), "; kept comment\r\n[site]\r\nsitename=Old\r\nOwnKey=kept\r\n");
    EngineDefinition engine = Samples::fullEngine();
    ASSERT_EQ(writeEngineDefinition(path("e.tnx"), engine), std::nullopt);
    const QByteArray text = readBytes(path("e.tnx"));
    // The value changes in place while the key keeps its spelling. Keys the section lacked, URL
    // first, are added after its last line, here OwnKey.
    EXPECT_TRUE(text.startsWith("; kept comment\r\n[site]\r\nsitename=Search Engine 9\r\n"
                                "OwnKey=kept\r\nURL="));
    // A second site section would mean that the writer had not recognised the lower-case one.
    EXPECT_EQ(text.count("[SITE]") + text.count("[site]"), 1);
    EngineDefinition read;
    ASSERT_EQ(readEngineDefinition(path("e.tnx"), read), std::nullopt);
    EXPECT_EQ(read, engine);
}

TEST_F(EngineFileTest, MissingFileReadsAsEmptyDefinition) {
    // Starting from a filled definition shows that the reader resets it; from an empty one, a
    // reader that did nothing would pass as well.
    EngineDefinition engine = Samples::fullEngine();
    ASSERT_EQ(readEngineDefinition(path("none.tnx"), engine), std::nullopt);
    EXPECT_EQ(engine, EngineDefinition{});
    EXPECT_FALSE(QFileInfo::exists(path("none.tnx")));
}

TEST_F(EngineFileTest, ReaderFindsKeysWrittenInOtherCase) {
    // Besides the letter case, this file has bare LF line ends, and it stores only entries 1 and 3
    // of the 4 it counts.
    writeBytes(path("e.tnx"), "[site]\nsitename=n\n[Fields]\ncategory=cat\n[CATEGORIES]\n"
                              "117=transport\n[extrafields]\nEXTRAFIELDS=4\nEXTRA1=a\nextra3=c\n");
    EngineDefinition engine;
    ASSERT_EQ(readEngineDefinition(path("e.tnx"), engine), std::nullopt);
    EXPECT_EQ(engine.name, "n");
    EXPECT_EQ(engine.field(StandardField::Category), "cat");
    EXPECT_EQ(engine.categories[117], "transport");
    // Extra fields missing under the count read as empty entries.
    EXPECT_EQ(engine.extraFields, (QList<QByteArray>{"a", "", "c", ""}));
}

// The stored text is placed straight after the section heading; extras is the list that must come
// out of it.
struct CountCase {
    const char* stored;
    QList<QByteArray> extras;
};

// Zero, negative and absent counts all read as no entries. Blanks around the number are accepted
// here, although parseCount refuses them. Keys are looked up without padding: with a count of 3,
// "extra01" does not serve as entry 1, so the result is empty, "b", empty.
const CountCase GoodCounts[] = {
    {"extrafields=0\r\nextra1=a\r\n", {}},
    {"extrafields=-3\r\nextra1=a\r\n", {}},
    {"extrafields= 2 \r\nextra1=a\r\nextra2=b\r\nextra3=c\r\n", {"a", "b"}},
    {"extrafields=+1\r\nextra1=a\r\n", {"a"}},
    {"extra1=a\r\n", {}}, // no count: 0
    {"extrafields=3\r\nextra01=zero-padded\r\nextra2=b\r\n", {"", "b", ""}},
};

class ExtraFieldCount : public TempDirTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ExtraFieldCount, ReadsThatManyExtraFields) {
    writeBytes(path("e.tnx"), QByteArray("[ExtraFields]\r\n") + GetParam().stored);
    EngineDefinition engine;
    // This entry must be gone afterwards, since the reader replaces the list and does not append
    // to it.
    engine.extraFields = {"left over"};
    ASSERT_EQ(readEngineDefinition(path("e.tnx"), engine), std::nullopt);
    EXPECT_EQ(engine.extraFields, GetParam().extras);
}

INSTANTIATE_TEST_SUITE_P(Counts, ExtraFieldCount, ::testing::ValuesIn(GoodCounts));

TEST_F(EngineFileTest, LargestAcceptedCountReadsEveryPlace) {
    // 100000 is the highest count accepted. Keys count from 1 and the list from 0, so extra2 lands
    // at index 1 and extra100000 at the end, while extra100001 lies past the count and is not
    // read.
    writeBytes(path("e.tnx"), "[ExtraFields]\r\nextrafields=100000\r\nextra100000=last\r\n"
                              "extra2=second\r\nextra100001=beyond\r\n");
    EngineDefinition engine;
    ASSERT_EQ(readEngineDefinition(path("e.tnx"), engine), std::nullopt);
    ASSERT_EQ(engine.extraFields.size(), 100000);
    EXPECT_EQ(engine.extraFields[1], "second");
    EXPECT_EQ(engine.extraFields.back(), "last");
    // All places but the two stored ones are empty entries.
    EXPECT_EQ(engine.extraFields.count(QByteArray()), 100000 - 2);
}

class BadExtraFieldCount : public TempDirTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadExtraFieldCount, StopsWithMessageAndLeavesDefinitionUntouched) {
    // The site name stands before the bad count, so a reader that filled the caller's definition
    // as it went along would leave "changed" in it.
    writeBytes(path("e.tnx"), QByteArray("[SITE]\r\nSITENAME=changed\r\n[ExtraFields]\r\n"
                                         "extrafields=") +
                                  GetParam() + "\r\nextra1=a\r\n");
    EngineDefinition engine = Samples::fullEngine();
    // The message quotes the stored text as it stands, even when that is empty.
    EXPECT_EQ(readEngineDefinition(path("e.tnx"), engine),
              QString("'%1' is not a valid integer value").arg(QString::fromLatin1(GetParam())));
    EXPECT_EQ(engine, Samples::fullEngine());
}

// An empty count is an error, whereas a missing key means 0. 99999999999 does not fit an int, so
// it counts as invalid; the message about too large a number is for counts that parse but pass the
// limit.
INSTANTIATE_TEST_SUITE_P(Counts, BadExtraFieldCount,
                         ::testing::Values("", "abc", "1.5", "3a", "0x10", "1 2", "99999999999"));

TEST_F(EngineFileTest, CountBeyondTheLimitIsTooLargeNotInvalid) {
    // One more than the accepted maximum: the number itself is valid, so it gets a message of its
    // own.
    writeBytes(path("e.tnx"), "[ExtraFields]\r\nextrafields=100001\r\nextra1=a\r\n");
    EngineDefinition engine = Samples::fullEngine();
    EXPECT_EQ(readEngineDefinition(path("e.tnx"), engine),
              "'100001' is too large a number of extra fields");
    EXPECT_EQ(engine, Samples::fullEngine());
}

struct ParseCase {
    const char* text;
    std::optional<int> value;
};

// Both ends of the int range are accepted, and one step beyond either gives nothing instead of a
// clamped or wrapped value. One leading sign and leading zeros are fine; blanks, a sign alone, a
// second sign or an exponent are not.
const ParseCase ParseCases[] = {
    {"0", 0},
    {"42", 42},
    {"+7", 7},
    {"-3", -3},
    {"007", 7},
    {"2147483647", INT_MAX},
    {"-2147483648", INT_MIN},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {" 1", std::nullopt},
    {"1 ", std::nullopt},
    {"--1", std::nullopt},
    {"1e3", std::nullopt},
    {"99999999999999999999999", std::nullopt},
};

class CountParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CountParsing, AcceptsOnlySignedDecimalIntegers) {
    EXPECT_EQ(parseCount(GetParam().text), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, CountParsing, ::testing::ValuesIn(ParseCases));

TEST(EngineNames, NamesThatCannotBeADefinitionFileAreRefused) {
    // Names are Windows-1252 bytes, so \xE9 and \x80 are ordinary characters. The empty name
    // passes too, and "custeng" is reserved only as the whole name: "custeng2" is accepted.
    for (const char* name : {"", "Engine", "a.b", "..x", "x..", "my engine", "caf\xE9", "custeng2",
                             "my custeng", "\x80uro", "a'b", "a&b"})
        EXPECT_TRUE(isValidEngineName(name)) << name;
    // "custeng" is refused in any letter case because its definition would have the path of the
    // catalogue, data/custeng.tnx. \x81 and \x9d have no printable character in Windows-1252 and
    // are refused like the control characters.
    for (const char* name :
         {".",       "..",      "a/b",          "a\\b", "/",    "\\",   "../x",  "..\\x", "custeng",
          "CUSTENG", "CustEng", "two\r\nlines", "a\nb", "a\tb", "\x01", "a\x1f", "a\x7f", "a\x81",
          "a\x9d",   "a:b",     "a*b",          "a?b",  "a\"b", "a<b",  "a>b",   "a|b"})
        EXPECT_FALSE(isValidEngineName(name)) << name;
    // The message names what is refused.
    const std::pair<const char*, const char*> messages[] = {
        {"../x", "'../x' is not a valid engine name: it may not hold the character /."},
        {"News/Links", "'News/Links' is not a valid engine name: it may not hold the character /."},
        {"a|b", "'a|b' is not a valid engine name: it may not hold the character |."},
        {"two\r\nlines", "'two\r\nlines' is not a valid engine name: it may not hold a line break."},
        {"a\tb", "'a\tb' is not a valid engine name: it may not hold a tab."},
        {"a\x01", "'a\x01' is not a valid engine name: it may not hold the control character 0x01."},
        {"..", "'..' is not a valid engine name: it names a folder, not a file."},
        {"CustEng", "'CustEng' is not a valid engine name: custeng is the name of the list of "
                    "saved engines."}};
    // The reason given fits the name: "../x" is refused for its slash, and only a bare ".." for
    // naming a folder.
    for (const auto& [name, message] : messages)
        EXPECT_EQ(invalidEngineNameMessage(name), QString::fromLatin1(message)) << name;
}

TEST(EnginePaths, JoinBaseDataAndName) {
    const QString sep = QDir::separator();
    EXPECT_EQ(dataDirectory("base"), "base" + sep + "data");
    EXPECT_EQ(cataloguePath("base"), "base" + sep + "data" + sep + "custeng.tnx");
    // The name is converted from Windows-1252, so the single byte \xE9 becomes the letter é in the
    // file name.
    EXPECT_EQ(definitionPath("base", "Caf\xE9"),
              "base" + sep + "data" + sep + QString::fromUtf8("Caf\xC3\xA9") + ".tnx");
    // Nothing is tidied up here: an empty name, which the name check allows, gives ".tnx", and a
    // base that ends in a separator gets a second one.
    EXPECT_EQ(definitionPath("base", ""), "base" + sep + "data" + sep + ".tnx");
    EXPECT_EQ(definitionPath(sep, "x"), sep + sep + "data" + sep + "x.tnx");
}

TEST_F(EngineFileTest, WriteIntoMissingDirectoryFailsWithPath) {
    // The writer does not create the folder; a first save has to make it before calling.
    const QString target = path("data") + QDir::separator() + "e.tnx";
    EXPECT_EQ(writeEngineDefinition(target, Samples::fullEngine()),
              "Unable to write to " + QDir::toNativeSeparators(target));
    EXPECT_FALSE(QFileInfo::exists(path("data")));
}

TEST_F(EngineFileTest, ValueWithLineBreakLeavesFileAsItWas) {
    ASSERT_EQ(writeEngineDefinition(path("e.tnx"), Samples::fullEngine()), std::nullopt);
    const QByteArray before = readBytes(path("e.tnx"));
    EngineDefinition engine = Samples::fullEngine();
    engine.name = "Renamed";
    // A line break would split the value over two lines of the file, so the whole save is refused.
    // The new name comes earlier in the file, and unchanged bytes show that not even that part was
    // written.
    engine.extraFields.append("two\nlines");
    EXPECT_EQ(writeEngineDefinition(path("e.tnx"), engine),
              "Unable to write to " + QDir::toNativeSeparators(path("e.tnx")));
    EXPECT_EQ(readBytes(path("e.tnx")), before);
}

#ifdef Q_OS_UNIX
TEST_F(EngineFileTest, FailedWriteLeavesFileAsItWas) {
    writeBytes(path("e.tnx"), "[SITE]\r\nSITENAME=old\r\n");
    std::optional<QString> error;
    {
        // The limit lives only for this block, so the checks below read the file after it has
        // ended.
        FileSizeLimit limit;
        error = writeEngineDefinition(path("e.tnx"), Samples::fullEngine());
    }
    EXPECT_EQ(error, "Unable to write to " + QDir::toNativeSeparators(path("e.tnx")));
    EXPECT_EQ(readBytes(path("e.tnx")), "[SITE]\r\nSITENAME=old\r\n");
}
#endif

// Read Form's review, the engine check and the submission read an entry and an address box
// through these two, so they agree on every case.
TEST(ExtraEntry, TheNameIsTheTextBeforeTheFirstCommaElseTheWholeEntry) {
    // Only the first comma separates, so the rest, "add,more", is not part of the name. An entry
    // that starts with a comma has an empty name.
    EXPECT_EQ(extraFieldName("mode,add,more"), "mode");
    EXPECT_EQ(extraFieldName(",x"), "");
    EXPECT_EQ(extraFieldName("novalue"), "novalue");
    EXPECT_EQ(extraFieldName(""), "");
}

TEST(AddressBox, EmptyOrABareSchemeNamesNoPage) {
    for (const char* text : {"", " \t", "http://", " HTTP:// ", "https://", "Https://"})
        EXPECT_TRUE(namesNoPage(text)) << text;
    for (const char* text : {"http://e.example/", "http:/", "ftp://", "x"})
        EXPECT_FALSE(namesNoPage(text)) << text;
}

} // namespace
