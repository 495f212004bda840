// The nesting guard: its count never falls below the depth of the parser's tree, however a
// page tries to hide its depth, and stays near it on pages as people write them.

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <gumbo.h>

#include <vector>

#include "forms/pagedepth.h"
#include "forms/pagereader.h"

namespace {

// The depth of the tree the parser builds, counted as the guard counts: the elements open
// at the deepest point, the root <html> included.
int parsedDepth(const QString& html) {
    // Gumbo's nodes keep pointers into the bytes they were parsed from, so the UTF-8 copy is a
    // named local that outlives the tree, not a temporary.
    const QByteArray utf8 = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    // With a maximum of zero the parser records no errors. Most shapes here are broken on purpose
    // and would otherwise pile up messages nobody reads.
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, utf8.constData(), utf8.size());
    int deepest = 0;
    // An explicit stack replaces recursion, so a tree thousands of levels deep costs heap and not
    // call stack. The root starts at 1: for a lone "<div>" the parser adds <html> at 1 and <body>
    // at 2, the div lands at 3, and 3 is returned.
    std::vector<std::pair<const GumboNode*, int>> stack{{output->root, 1}};
    while (!stack.empty()) {
        // The entry is copied, not referenced: pop_back destroys it, and the pushes below may move
        // the vector's storage.
        const auto [node, depth] = stack.back();
        stack.pop_back();
        // Text, comments and whitespace hold no element data in the node's union, so they must be
        // skipped before v.element is read. Skipping them ahead of the maximum also keeps text
        // inside a div from counting as a level.
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
        deepest = std::max(deepest, depth);
        const GumboVector& children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i)
            stack.push_back({static_cast<const GumboNode*>(children.data[i]), depth + 1});
    }
    // The tree goes back through the same options it was made with, since they carry the
    // deallocator. The result is a plain int, so nothing returned points into freed nodes.
    gumbo_destroy_output(&options, output);
    return deepest;
}

// One row of the table below. The name also becomes part of a test's name, so it must be unique
// and made of letters, digits and underscores.
struct Shape {
    const char* name;
    const char* unit; // repeated to make the page
    bool realistic;   // a pattern real pages have: the count must stay near the tree's depth
};

// GoogleTest finds this overload by the argument's type, so it has to stay in the same namespace
// as Shape. Without it a failure would print the struct's raw bytes.
void PrintTo(const Shape& s, std::ostream* out) {
    *out << s.name;
}

// Rows marked false are held to the lower bound alone: the guard may overcount them freely but not
// undercount. Mark a row true when an overcount would get ordinary pages refused.
const Shape Shapes[] = {
    {"NestedDivs", "<div>", false},
    {"NestedSpans", "<span>x", false},
    {"UnclosedBold", "<b>", false},
    {"CellsInTables", "<table><td><div>", false},
    {"EndTagsBeyondATable", "<div><table><td></div>", false},
    {"EndTagsOfAbsentElements", "<div></span></b></p></li></td>", false},
    {"FormatsReopenedAfterParagraphs", "<p><b x=1><b x=2><b x=3><i x=4><div>x", false},
    {"OptionsInsideSvg", "<svg><option>", false},
    {"SelfClosingDivs", "<div/>", false},
    {"NestedSvgWithClosedChildren", "<svg><g/><path/>", false},
    {"ForeignObjectHoldsHtml", "<svg><foreignObject><div/>", false},
    {"FormsInsideForms", "<div><form><form></form>", false},
    {"FormEndLeavesChildrenOpen", "<form><div></form>", false},
    {"EndTagHiddenInScriptEscape", "<div><script><!--<script></script></div></script>", false},
    {"EndTagInAComment", "<div><!-- </div> -->", false},
    {"CommentEndedByBang", "<!--x--!><div>", false},
    {"EndTagInsideAQuotedAttribute", "<div title='</div>'>", false},
    {"EndTagInATextarea", "<div><textarea></div></textarea>", false},
    {"SelectInsideSelect", "<div><select><option><select>", false},
    {"ListItemsInLists", "<ul><li><ul><li>", false},
    {"ButtonsInParagraphs", "<p><button><p>", false},
    {"CaptionsInTables", "<table><caption><div>", false},
    {"NoscriptParsedAsTags", "<div><noscript><div></noscript>", false},
    {"MathTextHoldsHtml", "<math><mi><option>", false},
    {"UnclosedParagraphs", "<p>text", true},
    {"UnclosedOptions", "<select><option>a<option>b</select>", true},
    {"UnclosedListItems", "<ul><li>a<li>b</ul>", true},
    {"UnclosedCellsAndRows", "<table><tr><td>a<td>b<tr><td>c</table>", true},
    {"UnclosedFontInParagraphs", "<p><font face=Verdana size=2>text", true},
    {"UnclosedLinksInCells", "<table><tr><td><a href=/x>site<td><b>new</table>", true},
    {"UnclosedDefinitions", "<dl><dt>a<dd>b<dt>c<dd>d</dl>", true},
    {"ClosedForms", "<form action=/a><input name=q><input type=submit></form>", true},
    {"FormsAcrossTableRows", "<table><form action=/a><tr><td><input name=q></form></table>", true},
    {"InlineIcons", "<svg viewBox='0 0 9 9'><path d='M0 0'/><circle r=1/></svg>", true},
};

class NestingShape : public testing::TestWithParam<Shape> {};

TEST_P(NestingShape, CountsAtLeastTheParsersDepth) {
    const Shape& shape = GetParam();
    // One repeat checks the unit itself, and 200 exposes errors that add up. A guard that counted
    // one level too many per unit would be 7 over at seven repeats, still within the allowance of
    // 12, but 200 over at the last.
    for (int repeats : {1, 7, 200}) {
        QString html;
        for (int i = 0; i < repeats; ++i)
            html += QString::fromUtf8(shape.unit);
        const int parsed = parsedDepth(html);
        // The second argument stands where the test on real pages passes MaxPageDepth. A million
        // is far beyond what 200 repeats of these units open, so the limit plays no part in the
        // comparison.
        const NestingEstimate estimate = estimateNesting(html, 1'000'000);
        EXPECT_GE(estimate.depth, parsed) << repeats << " repeats";
        if (shape.realistic) EXPECT_LE(estimate.depth, parsed + 12) << repeats << " repeats";
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, NestingShape, testing::ValuesIn(Shapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NestingGuard, RealPagesPassFarBelowTheLimits) {
    const QDir pages(QStringLiteral(TEST_PAGES_DIR));
    const QStringList names = pages.entryList({QStringLiteral("*.html")});
    // With a wrong directory the list would be empty, the loop would not run and the test would
    // pass having checked nothing.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        QFile file(pages.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Bytes that are not valid UTF-8 turn into replacement characters. Both counts below work
        // on this same string, so the comparison stays fair whatever charset the page was written
        // in.
        const QString html = QString::fromUtf8(file.readAll());
        const NestingEstimate estimate = estimateNesting(html, MaxPageDepth);
        EXPECT_GE(estimate.depth, parsedDepth(html)) << name.toStdString();
        // Under 100, against the 4000 levels named in the refusal text below, leaves real pages a
        // margin of about forty times.
        EXPECT_LT(estimate.depth, 100) << name.toStdString();
        EXPECT_LT(estimate.work, MaxPageNestingWork / 1000) << name.toStdString();
    }
}

TEST(NestingGuard, RefusesDeepAndDenselyDeepPagesBeforeParsing) {
    // 300,000 levels in under a megabyte: the parser would need minutes and then crash.
    const QByteArray deep = "<html><body>" + QByteArray("<b>").repeated(300'000) + "<form>";
    // This goes through readPage, not the guard alone, to prove that the guard runs ahead of the
    // parser. Each "<b>" is three bytes, so 300,000 of them make 900,000 bytes.
    const PageReading reading = readPage(deep, "text/html", QUrl("http://dir.example/add"));
    EXPECT_TRUE(reading.forms.isEmpty());
    // The whole sentence is compared, so a change to the wording or to the limit it quotes has to
    // be made here too.
    EXPECT_EQ(reading.refusal.toStdString(),
              "the page nests its elements more than 4000 levels deep, which no real add page "
              "does");
    // Just below the depth limit, but every one of many tags makes the parser look that deep.
    const QString dense = QString("<div>").repeated(3900) + QString("<i></i>").repeated(60'000);
    // The depth is about 3,900 and so passes; the work does not: 60,000 pairs of tags, each met
    // with some 3,900 elements open, come to roughly 234 million steps. An empty string would mean
    // the page has no problem.
    EXPECT_NE(nestingProblem(dense), QString());
    // As deep as a browser still nests: read.
    const QByteArray nested = QByteArray("<div>").repeated(500) +
                              "<form action=/add><input name=url></form>";
    const PageReading read = readPage(nested, "text/html", QUrl("http://dir.example/add"));
    EXPECT_EQ(read.refusal, QString());
    // Passing the guard is not enough: the form at the bottom of the 500 divs must still be found.
    EXPECT_EQ(read.forms.size(), 1);
}

} // namespace
