// CSV text as spreadsheets read it: quoting, the byte-order mark, and formulas kept as text.
#include <gtest/gtest.h>

#include "csvreader.h"
#include "files/csvtext.h"

namespace {

TEST(CsvText, QuotesEveryFieldAndDoublesQuotesInside) {
    // Fields are quoted even when they need not be, and a quote inside is doubled. A line break
    // within a field stays a bare LF, while rows end in CRLF.
    const QByteArray text = csvText({{"Engine", "Details"},
                                     {"A, B", "Missing fields: \"x\", y"},
                                     {"line\nbreak", "\u00e9 \u2192"}});
    // The text starts with the UTF-8 byte-order mark, and é and the arrow follow as UTF-8 bytes.
    EXPECT_EQ(text, "\xEF\xBB\xBF"
                    "\"Engine\",\"Details\"\r\n"
                    "\"A, B\",\"Missing fields: \"\"x\"\", y\"\r\n"
                    "\"line\nbreak\",\"\xc3\xa9 \xe2\x86\x92\"\r\n");
}

struct FormulaCase {
    const char* name;
    QString field;
    bool markedAsText; // written with a leading apostrophe
};

// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const FormulaCase& c, std::ostream* out) {
    *out << c.name;
}

class CsvFormula : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(CsvFormula, AFieldAFormulaCouldStartWithIsWrittenAsTextAndReadsBack) {
    const QString field = GetParam().field;
    // The field goes through the writer and a CSV reader, so quoting and the apostrophe are tested
    // together. It stands in the second row, below a header.
    const CsvRead read = readCsv(csvText({{"Engine", "Verdict"}, {field, "OK"}}));

    ASSERT_TRUE(read.wellFormed);
    EXPECT_TRUE(read.utf8Mark);
    // The sizes must hold before the rows are indexed.
    ASSERT_EQ(read.rows.size(), 2);
    ASSERT_EQ(read.rows[1].size(), 2);
    const QString written = read.rows[1][0];
    EXPECT_EQ(written.startsWith(u'\''), GetParam().markedAsText) << written.toStdString();
    // A marked field is compared after shownText has turned it back into what the user sees; an
    // unmarked one must come back exactly as it was.
    EXPECT_EQ(GetParam().markedAsText ? shownText(written) : written, field);
    EXPECT_EQ(read.rows[1][1], "OK");
}

// Only the first character decides: =, +, -, @, a tab or a carriage return brings the apostrophe.
// "a=b" and " =1" start with something else and stay as they are, as does an empty field.
INSTANTIATE_TEST_SUITE_P(
    Fields, CsvFormula,
    ::testing::Values(
        FormulaCase{"Equals", "=HYPERLINK(\"http://x.example\",\"go\")", true},
        FormulaCase{"Plus", "+1+cmd|' /C calc'!A0", true}, FormulaCase{"Minus", "-2+3", true},
        FormulaCase{"At", "@SUM(A1:A9)", true}, FormulaCase{"Tab", "\t=1+1", true},
        FormulaCase{"CarriageReturn", "\r=1+1", true},
        FormulaCase{"QuotesAndCommas", "=\"a\",\"b\"", true},
        FormulaCase{"EqualsInside", "a=b", false}, FormulaCase{"BlankFirst", " =1", false},
        FormulaCase{"Plain", "Engine \u2192 caf\u00e9", false}, FormulaCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
