/*
 * Checks how a definition file and a record become the query of a submission, and how names and
 * values are then encoded as form data. Most tests write a small definition into a temporary
 * folder, run BuildSubmissionQuery on it and compare the query, the field list, the error and the
 * record, which the builder may fill in. The query holds values as they are; the encoding tests at
 * the end work on field lists and byte strings of their own. A refused submission shows as submit
 * being false, with an error text only when the definition is at fault.
 */
#include "testrun/formencode.h"
#include "testrun/submission.h"

#include "engines/enginefile.h"
#include "files/profilefile.h"
#include "tempfiles.h"

namespace {

// A definition file beside a record whose fields start empty.
class SubmissionTest : public TempDirTest {
  protected:
    // The file is written anew on each call, so one test can try several definitions. The record
    // is not reset between calls: what the builder filled in the first time is still there the
    // second time.
    Submission build(const QByteArray& definition) {
        writeBytes(path("engine.tnx"), definition);
        return BuildSubmissionQuery(path("engine.tnx"), record);
    }

    // Also the starting point for the record that WorkedExample expects, so that only the
    // differences have to be spelled out there.
    static Tform1 emptyRecord() {
        Tform1 r;
        r.url1 = r.url2 = r.url = r.title = r.category = "";
        r.desc = {};
        r.keys.fill("");
        r.name = r.company = r.city = r.country = r.email = "";
        r.address = r.state = r.zip = r.phone = r.fax = "";
        return r;
    }

    Tform1 record = emptyRecord();
};

// "NAME=" has an empty translation, which keeps the field out of the query. The section is written
// "[FIELDS]" here and "[Fields]" elsewhere, so its case must not matter.
const QByteArray WorkedDefinition = "[FIELDS]\r\nURL=u\r\nTITLE=t\r\nDESC=d\r\nCATEGORY=c\r\n"
                                    "KEYWORDS=k\r\nNAME=\r\nEMAIL=e\r\n"
                                    "[Categories]\r\n0=General\r\n99=Misc\r\n"
                                    "[ExtraFields]\r\nextrafields=2\r\nextra1=mode,add\r\n"
                                    "extra2=lang,en\r\n";

TEST_F(SubmissionTest, WorkedExample) {
    record.url = "site-address";
    record.desc = {"Line one", "Line two"};
    record.keys[0] = "alpha";
    record.keys[1] = "beta";
    record.category = "Miscellaneous";
    const Submission s = build(WorkedDefinition);

    EXPECT_TRUE(s.submit);
    EXPECT_TRUE(s.error.isEmpty());
    // Each description line is followed by a space, the last one too. The 18 keywords are joined
    // with ", " even when empty, which gives 17 separators. "Miscellaneous" is looked up under 99
    // and sent as "Misc".
    EXPECT_EQ(s.query, "u=site-address&t=None Entered&e=None@Entered&d=Line one Line two &"
                       "k=alpha, beta, , , , , , , , , , , , , , , , &c=Misc&mode=add&lang=en&");
    EXPECT_EQ(s.fields, (QList<FormField>{{"u", "site-address"},
                                          {"t", "None Entered"},
                                          {"e", "None@Entered"},
                                          {"d", "Line one Line two "},
                                          {"k", "alpha, beta, , , , , , , , , , , , , , , , "},
                                          {"c", "Misc"},
                                          {"mode", "add"},
                                          {"lang", "en"}}));

    // The builder writes its placeholders back into the record, even for fields that this
    // definition does not send, such as the company or the fax. The category, the description and
    // the keywords were given and stay as they were.
    Tform1 expected = emptyRecord();
    expected.url = "site-address";
    expected.desc = {"Line one", "Line two"};
    expected.keys[0] = "alpha";
    expected.keys[1] = "beta";
    expected.category = "Miscellaneous";
    expected.title = expected.name = expected.company = "None Entered";
    expected.address = expected.city = "None Entered";
    expected.email = "None@Entered";
    expected.state = expected.country = "NA";
    expected.zip = "00000";
    expected.phone = expected.fax = "000-000-0000";
    EXPECT_EQ(record, expected);
}

TEST_F(SubmissionTest, EveryStandardFieldInTableOrder) {
    record.url = "U";
    record.title = "T";
    record.name = "N";
    record.email = "E";
    record.company = "Co";
    record.address = "A";
    record.city = "Ci";
    record.state = "S";
    record.zip = "Z";
    record.country = "Cn";
    record.phone = "P";
    record.fax = "F";
    record.desc = {"D"};
    for (int i = 0; i < 18; ++i)
        record.keys[i] = QByteArray::number(i + 1);
    // Looked up under index 142 in the definition below.
    record.category = "Sports => Collecting";
    const Tform1 before = record;
    // The file lists the fields in its own order; the query keeps the builder's.
    const Submission s = build("[Fields]\r\nADDRESS=a\r\nCITY=ci\r\nSTATE=s\r\nZIP=z\r\n"
                               "COUNTRY=cn\r\nPHONE=p\r\nFAX=f\r\nDESC=d\r\nKEYWORDS=k\r\n"
                               "category=cat\r\nURL=u\r\nTITLE=t\r\nNAME=n\r\nEMAIL=e\r\n"
                               "COMPANY=co\r\n[Categories]\r\n142=collect\r\n"
                               "[ExtraFields]\r\nextrafields=0\r\n");
    EXPECT_EQ(s.query, "u=U&t=T&n=N&e=E&co=Co&a=A&ci=Ci&s=S&z=Z&cn=Cn&p=P&f=F&d=D &"
                       "k=1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18&"
                       "cat=collect&");
    // With every field filled there is nothing to replace, so the record comes back unchanged.
    EXPECT_EQ(record, before);
}

TEST_F(SubmissionTest, EmptyKeywordsTakeTheSiteAddress) {
    record.url = "http://a.example/";
    const Submission s = build("[Fields]\r\nKEYWORDS=kw\r\n[ExtraFields]\r\nextrafields=0\r\n");
    // Only the first of the 18 keywords takes the address; the other 17 stay empty but keep their
    // separators.
    EXPECT_EQ(s.query, "kw=http://a.example/, , , , , , , , , , , , , , , , , &");
    // The replacement is stored in the record too, not just sent.
    EXPECT_EQ(record.keys[0], "http://a.example/");
}

TEST_F(SubmissionTest, UnknownCategoryUsesTranslationOfIndexZero) {
    record.url = "x";
    // An empty category, one that is not in the list and the prompt text all count as unknown.
    for (const QByteArray category :
         {QByteArray(""), QByteArray("Nothing like it"), QByteArray("SELECT A CATEGORY ")}) {
        record.category = category;
        const Submission s = build("[Fields]\r\ncategory=c\r\n[Categories]\r\n0=zero\r\n"
                                   "99=misc\r\n[ExtraFields]\r\nextrafields=0\r\n");
        EXPECT_EQ(s.query, "c=zero&") << category.constData();
    }
}

TEST_F(SubmissionTest, MissingCategoryTranslationSendsEmptyValue) {
    record.url = "x";
    record.category = "Personal";
    const Submission s = build("[Fields]\r\ncategory=c\r\n[Categories]\r\n0=zero\r\n"
                               "[ExtraFields]\r\nextrafields=0\r\n");
    // "Personal" is a known category that this definition does not translate. It is sent empty and
    // does not fall back to "zero" as an unknown one would.
    EXPECT_EQ(s.query, "c=&");
}

// The name and value are compared only when splits is true. The query is the part that this entry
// adds, and it is empty for an entry that is skipped.
struct ExtraCase {
    const char* entry;
    bool splits;
    const char* name;
    const char* value;
    const char* query;
};

// Only the first comma separates, so "a,b,c" gives the value "b,c". Spaces are kept on both sides,
// and a lone comma is still an entry, with an empty name and an empty value.
const ExtraCase ExtraCases[] = {
    {"a,b,c", true, "a", "b,c", "a=b,c&"},
    {",x", true, "", "x", "=x&"},
    {"x,", true, "x", "", "x=&"},
    {",", true, "", "", "=&"},
    {" n , v ", true, " n ", " v ", " n = v &"},
    {"novalue", false, "", "", ""},
    {"", false, "", "", ""},
};

// Takes its parameter through WithParamInterface because SubmissionTest already brings the test
// base class; TestWithParam would add a second one.
class ExtraFieldSplit : public SubmissionTest, public ::testing::WithParamInterface<ExtraCase> {};

TEST_P(ExtraFieldSplit, SplitsAtFirstComma) {
    const ExtraCase& c = GetParam();
    // Starts with a text that no case expects, so an output that was never written shows up as a
    // mismatch.
    QByteArray name = "unset";
    QByteArray value = "unset";
    EXPECT_EQ(SplitExtraEntry(c.entry, name, value), c.splits);
    if (c.splits) {
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(value, c.value);
    }
}

TEST_P(ExtraFieldSplit, SendsSplitEntriesOnly) {
    const ExtraCase& c = GetParam();
    record.url = "x";
    ProfileFile definition(path("engine.tnx"));
    definition.write("ExtraFields", "extrafields", "2");
    definition.write("ExtraFields", "extra1", c.entry);
    // A second, sound entry shows that a skipped first one does not end the reading.
    definition.write("ExtraFields", "extra2", "last,one");
    // An empty result means success. The builder reads the file from disk, so the commit has to
    // come first.
    ASSERT_EQ(definition.commit(), std::nullopt);
    const Submission s = BuildSubmissionQuery(path("engine.tnx"), record);
    EXPECT_EQ(s.query, QByteArray(c.query) + "last=one&");
}

INSTANTIATE_TEST_SUITE_P(Entries, ExtraFieldSplit, ::testing::ValuesIn(ExtraCases));

TEST_F(SubmissionTest, ExtraFieldCountDecidesWhatIsRead) {
    record.url = "x";
    EXPECT_EQ(build("[ExtraFields]\r\nextrafields=0\r\nextra1=a,1\r\n").query, "");
    // A negative count is a valid number and reads nothing, just like 0.
    EXPECT_EQ(build("[ExtraFields]\r\nextrafields=-1\r\nextra1=a,1\r\n").query, "");
    // "extra2" is there but lies beyond the count, so it is left out.
    EXPECT_EQ(build("[ExtraFields]\r\nextrafields=1\r\nextra1=a,1\r\nextra2=b,2\r\n").query,
              "a=1&");
    // Missing entries under a count that is too high are skipped.
    EXPECT_EQ(build("[ExtraFields]\r\nextrafields=5\r\nextra1=a,1\r\nextra4=d,4\r\n").query,
              "a=1&d=4&");
}

TEST_F(SubmissionTest, ThreeHundredExtraFieldsInNumberOrder) {
    record.url = "x";
    QByteArray definition = "[ExtraFields]\r\nextrafields=300\r\n";
    QByteArray expected;
    // The names begin with a capital here, so they are found whatever their case. Sorting them as
    // text would put 10 before 2; the expected query counts 1, 2, 3 up to 300.
    for (int i = 300; i >= 1; --i) // stored backwards: the numbers decide the order
        definition += "Extra" + QByteArray::number(i) + "=n" + QByteArray::number(i) + ",v\r\n";
    for (int i = 1; i <= 300; ++i)
        expected += "n" + QByteArray::number(i) + "=v&";
    const Submission s = build(definition);
    EXPECT_EQ(s.query, expected);
    EXPECT_EQ(s.fields.size(), 300);
}

TEST_F(SubmissionTest, NoFieldTranslationsGiveEmptyQueryThatIsStillSent) {
    record.url = "x";
    const Submission s = build("[ExtraFields]\r\nextrafields=0\r\n");
    // An empty query does not mean that nothing is to be sent; submit has to be asked.
    EXPECT_TRUE(s.submit);
    EXPECT_EQ(s.query, "");
    EXPECT_TRUE(s.fields.isEmpty());
}

TEST_F(SubmissionTest, ValuesGoInVerbatim) {
    record.url = "http://a.example/?q=1&r=2";
    record.title = "Fish & Chips";
    const Submission s =
        build("[Fields]\r\nURL=u\r\nTITLE=t\r\n[ExtraFields]\r\nextrafields=0\r\n");
    // The "&" inside the two values looks just like a separator, so the query cannot be taken
    // apart again. The field list keeps each name and value whole.
    EXPECT_EQ(s.query, "u=http://a.example/?q=1&r=2&t=Fish & Chips&");
    EXPECT_EQ(s.fields[1], (FormField{"t", "Fish & Chips"}));
}

TEST_F(SubmissionTest, EmptySiteAddressMeansNoSubmission) {
    const Tform1 before = record;
    const Submission s = build(WorkedDefinition);
    EXPECT_FALSE(s.submit);
    // No error text: a missing address is a reason not to submit, not a failure.
    EXPECT_TRUE(s.error.isEmpty());
    EXPECT_EQ(s.query, "");
    EXPECT_TRUE(s.fields.isEmpty());
    // The check comes before the placeholders are filled in, so the record stays empty.
    EXPECT_EQ(record, before);
}

TEST_F(SubmissionTest, DescriptionLines) {
    record.url = "x";
    const QByteArray definition = "[Fields]\r\nDESC=d\r\n[ExtraFields]\r\nextrafields=0\r\n";
    // Without any line the placeholder is sent, with no space after it, and unlike the other
    // placeholders it is not stored in the record.
    EXPECT_EQ(build(definition).query, "d=No Description Entered&");
    EXPECT_TRUE(record.desc.isEmpty());
    // One empty line is still a line: it adds nothing but its space, and no placeholder is used.
    record.desc = {""};
    EXPECT_EQ(build(definition).query, "d= &");
    record.desc = {"one", "two"};
    EXPECT_EQ(build(definition).query, "d=one two &");
}

// Each parameter is the tail of a definition: no section at all, no count, an empty count, a word
// and a decimal number.
class BadCount : public SubmissionTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadCount, StopsWithMessageAndSendsNothing) {
    record.url = "x";
    const Submission s = build(QByteArray("[Fields]\r\nURL=u\r\n") + GetParam());
    EXPECT_FALSE(s.submit);
    EXPECT_EQ(s.query, "");
    EXPECT_TRUE(s.fields.isEmpty());
    // Reads the count back as stored, so the expected message quotes "two" or "1.0", or nothing
    // when the entry is missing.
    const QByteArray stored =
        ProfileFile(path("engine.tnx")).read("ExtraFields", "extrafields", {});
    EXPECT_EQ(s.error, "'" + QString::fromLatin1(stored) + "' is not a valid integer value");
}

INSTANTIATE_TEST_SUITE_P(Counts, BadCount,
                         ::testing::Values("", "[ExtraFields]\r\n",
                                           "[ExtraFields]\r\nextrafields=\r\n",
                                           "[ExtraFields]\r\nextrafields=two\r\n",
                                           "[ExtraFields]\r\nextrafields=1.0\r\n"));

TEST_F(SubmissionTest, CountBeyondTheLimitStopsLikeLoad) {
    record.url = "x";
    const Submission s =
        build("[Fields]\r\nURL=u\r\n[ExtraFields]\r\nextrafields=100001\r\nextra1=a,1\r\n");
    EXPECT_FALSE(s.submit);
    EXPECT_TRUE(s.fields.isEmpty());
    // 100001 is a valid integer, so the message differs from that of BadCount. The count is
    // refused before any entry is read into the fields.
    EXPECT_EQ(s.error, "'100001' is too large a number of extra fields");
}

TEST_F(SubmissionTest, MissingDefinitionFileFailsOnTheCount) {
    record.url = "x";
    const Submission s = BuildSubmissionQuery(path("none.tnx"), record);
    EXPECT_FALSE(s.submit);
    // A missing file reads like an empty one: the count is the empty text, and that is what the
    // message quotes.
    EXPECT_EQ(s.error, "'' is not a valid integer value");
}

struct EncodeCase {
    QByteArray raw;
    QByteArray encoded;
};

// Letters, digits and "*-._" stay, a space becomes "+" and every other byte becomes "%" with two
// capital hex digits. "~" is escaped too, unlike in ordinary URL encoding. The row with the zero
// byte goes through bytesOf because a plain literal would end at that byte.
const EncodeCase EncodeCases[] = {
    {"azAZ09", "azAZ09"},
    {"*-._", "*-._"},
    {"a b", "a+b"},
    {"&=+%", "%26%3D%2B%25"},
    {"~/?#", "%7E%2F%3F%23"},
    {"caf\xE9 \x80", "caf%E9+%80"},
    {bytesOf("\0\r\n\xFF"), "%00%0D%0A%FF"},
    {"", ""},
};

class FormEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(FormEncoding, EncodesEachByte) {
    EXPECT_EQ(formEncode(GetParam().raw), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(Bytes, FormEncoding, ::testing::ValuesIn(EncodeCases));

TEST(FormEncodingFields, JoinsEncodedPairs) {
    // "&" stands only between the pairs, with none at the end, unlike in the submission's query. A
    // pair with both parts empty still leaves its "=".
    EXPECT_EQ(formEncode(QList<FormField>{{"a b", "c&d=e"}, {"", ""}, {"t", "Fish & Chips"}}),
              "a+b=c%26d%3De&=&t=Fish+%26+Chips");
    EXPECT_EQ(formEncode(QList<FormField>{}), "");
}

struct CharsetCase {
    const char* name;
    QByteArray charset;
    QByteArray encoded;
};

class FormCharset : public ::testing::TestWithParam<CharsetCase> {};

// "Zo\xEB" is "Zoë" in Windows-1252, the definition file's own charset.
TEST_P(FormCharset, NamesAndValuesGoInTheFormsCharset) {
    // The byte 80 is the euro sign in Windows-1252. It becomes the three bytes E2 82 AC in UTF-8
    // and the single byte A4 in ISO-8859-15, so the text is really converted and not just escaped.
    EXPECT_EQ(formEncode(QList<FormField>{{"n\xE4me", "Zo\xEB \x80"}}, GetParam().charset),
              GetParam().encoded);
}

// No charset and an unknown one both give the Windows-1252 bytes, and the case of the charset's
// name makes no difference.
INSTANTIATE_TEST_SUITE_P(
    Charsets, FormCharset,
    ::testing::Values(CharsetCase{"NoneStored", "", "n%E4me=Zo%EB+%80"},
                      CharsetCase{"Utf8", "UTF-8", "n%C3%A4me=Zo%C3%AB+%E2%82%AC"},
                      CharsetCase{"Utf8LowerCase", "utf-8", "n%C3%A4me=Zo%C3%AB+%E2%82%AC"},
                      CharsetCase{"Windows1252", "windows-1252", "n%E4me=Zo%EB+%80"},
                      CharsetCase{"Latin9", "ISO-8859-15", "n%E4me=Zo%EB+%A4"},
                      CharsetCase{"Unknown", "no-such-charset", "n%E4me=Zo%EB+%80"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
