// Read Form on add pages modelled on real directory scripts: each page beside the definition
// it must yield (tests/data/pages/NAME.html and NAME.expect).

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include "forms/pagereader.h"

namespace {

// Each name is the stem of two files and, through caseName, the name of a test. A new entry needs
// both the .html and the .expect file, and it also adds its standard fields to the 95 percent
// count further down.
const char* const Fixtures[] = {
    "phpld-classic",        "openld-default",
    "ezlink-suggest",       "cgi-add-uppercase",
    "linkexchange-captcha", "bootstrap-laravel",
    "rails-listing",        "django-radio-categories",
    "wordpress-plugin",     "business-listing",
    "aspnet-webforms",      "search-first-get",
    "table-soup-cp1252",    "html5-form-attributes",
    "ajax-script-action",   "multipart-logo",
    "placeholders-only",    "aria-labels-spa",
    "shift-jis-cgi",        "directory-reciprocal-required",
    "linkbid-tabular",      "vue-camelcase",
    "german-webkatalog",    "shared-address-preview",
};

// Add pages that public directory, link-exchange and CMS scripts ship, each file naming
// the repository, path and commit it was taken from.
const char* const RealWorldFixtures[] = {
    "rw-wp-link-submission",     "rw-link-exchange-bootstrap",  "rw-joomla15-weblinks",
    "rw-annuaire-ajouter",       "rw-handigelinks-dutch",       "rw-cadastrar-site-pt",
    "rw-heinercms-german",       "rw-searchengine-insert-site", "rw-urlmanager-placeholders",
    "rw-java-directory-suggest", "rw-wp-directory-listing",     "rw-feed-list-add",
    "rw-rails-teamlinklog",      "rw-pentamedia-submit",        "rw-jsp-cadastrar-site-pt",
    "rw-zotonic-module-submit",  "rw-aspnetcore-monerica",      "rw-mosets-tree-addlisting",
    "rw-laravel-bootform-dutch",
};

// A file that can't be opened reads as empty, with no failure here. For a missing .expect file
// that leaves Expected::page empty, which expectFormRight reports as a missing fixture.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The .expect file: "key=value" lines; extra, category, warning and fresh repeat.
struct Expected {
    // The address in page is the one the fixture is read at, against which relative actions
    // resolve. It must be present in every .expect file, since an empty one counts as a missing
    // fixture.
    QString page, contentType, action, method, charset;
    // Indexed by StandardField. A field the .expect file does not mention stays empty, which is
    // itself an expectation: the page has no control for it.
    std::array<QString, StandardFieldCount> fields;
    // Kept in file order, which matters, because the extras are compared as one ordered text.
    QList<ProposedExtra> extras;
    QList<std::pair<int, QString>> categories; // index, option value ("" = none)
    QStringList warnings;                      // a part of each warning, in any order
    QStringList fresh;
};

Expected readExpected(const QString& path) {
    Expected e;
    const QStringList lines = QString::fromUtf8(readFile(path)).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // The first "=" alone separates key from value, so "extra=mode,a=b" gives the key "extra"
        // and the value "mode,a=b". A line without "=" becomes its own key as a whole and normally
        // ends up reported as unknown below.
        const qsizetype eq = line.indexOf(u'=');
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == u"page")
            e.page = value;
        else if (key == u"content-type")
            e.contentType = value;
        else if (key == u"action")
            e.action = value;
        else if (key == u"method")
            e.method = value;
        else if (key == u"charset")
            e.charset = value;
        else if (key == u"warning")
            e.warnings.append(value);
        else if (key == u"fresh")
            e.fresh.append(value);
        else if (key == u"extra") {
            ProposedExtra extra;
            QString rest = value;
            // The optional mark sits at the very end and must come off before the split, or it
            // would be taken as part of the value. The 9 characters chopped are the comma and the
            // eight of "nocp1252".
            if (rest.endsWith(u",nocp1252")) {
                extra.fitsCp1252 = false;
                rest.chop(9);
            }
            // The name ends at the first comma and the value keeps any later ones: "tags,a,b" is
            // the name "tags" with the value "a,b".
            extra.name = rest.section(u',', 0, 0);
            extra.value = rest.section(u',', 1);
            e.extras.append(extra);
        } else if (key == u"category") {
            // "Business => Finance|9" gives the index of that category and the value "9". With
            // nothing after the bar the value is empty, meaning that no option may be proposed for
            // it.
            const int index = Categories::indexOf(value.section(u'|', 0, 0).toLatin1());
            e.categories.append({index, value.section(u'|', 1)});
        } else {
            // Any other key must be the key of a standard field. A misspelt one fails the test
            // here; dropped in silence, it would weaken the fixture unnoticed.
            bool known = false;
            for (int f = 0; f < StandardFieldCount; ++f) {
                if (key == QLatin1StringView(standardFieldKey(StandardField(f)))) {
                    e.fields[f] = value;
                    known = true;
                }
            }
            // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
            EXPECT_TRUE(known) << "unknown key " << key.toStdString() << " in "
                               << path.toStdString();
        }
    }
    return e;
}

struct Outcome {
    Expected expected;
    PageReading reading;
    FormProposal proposal;
};

// The .expect file is read first because it supplies two inputs of the reading, the content type
// and the page's address. When no form is chosen the proposal stays default-constructed, so
// callers look at reading.chosen before they trust it.
Outcome readFixture(const QString& name) {
    const QString base = QStringLiteral(TEST_PAGES_DIR "/") + name;
    Outcome o;
    o.expected = readExpected(base + ".expect");
    o.reading =
        readPage(readFile(base + ".html"), o.expected.contentType.toUtf8(), QUrl(o.expected.page));
    if (o.reading.chosen >= 0) o.proposal = proposeDefinition(o.reading.forms[o.reading.chosen]);
    return o;
}

// Flattening the list to one text lets a single comparison cover names, values, order, repeats and
// the cp1252 mark, and a failure shows both lists whole.
std::string extrasText(const QList<ProposedExtra>& extras) {
    QString text;
    for (const ProposedExtra& e : extras)
        text += e.name + u',' + e.value + (e.fitsCp1252 ? "" : " (not cp1252)") + u'\n';
    return text.toStdString();
}

// Everything of the definition but the standard fields.
void expectFormRight(const Outcome& o) {
    const Expected& e = o.expected;
    // These two checks are fatal because the rest would mean nothing without them: with no .expect
    // file every expectation is empty, and with no chosen form the proposal is a blank.
    ASSERT_FALSE(e.page.isEmpty()) << "missing fixture";
    ASSERT_GE(o.reading.chosen, 0);
    const FormProposal& p = o.proposal;
    EXPECT_EQ(p.action.toStdString(), e.action.toStdString());
    EXPECT_EQ(p.method.toStdString(), e.method.toStdString());
    EXPECT_EQ(p.charset.toStdString(), e.charset.toStdString());
    EXPECT_EQ(extrasText(p.extras), extrasText(e.extras));
    EXPECT_EQ(p.freshFields.join(' ').toStdString(), e.fresh.join(' ').toStdString());
    // Just the categories listed in the .expect file are compared; a proposal for an unlisted one
    // goes unnoticed. The index goes straight into p.categories, so the listed name must be one
    // that Categories::indexOf finds.
    for (const auto& [index, value] : e.categories)
        EXPECT_EQ(p.categories[index].value.toStdString(), value.toStdString())
            << Categories::name(index).constData();
    // Each expected part uses up one warning from this copy, so two expected parts can't both be
    // met by the same warning, and whatever is left at the end was not expected.
    QStringList unmatched = p.warnings;
    for (const QString& part : e.warnings) {
        // The first warning containing the part is taken, ignoring case. A short, general part
        // listed early can therefore take the warning that a later, more exact part needs.
        qsizetype at = 0;
        while (at < unmatched.size() && !unmatched[at].contains(part, Qt::CaseInsensitive))
            ++at;
        // Running off the end becomes -1, so that the check below reports the missing warning and
        // the removal is skipped.
        if (at == unmatched.size()) at = -1;
        EXPECT_GE(at, 0) << "no warning about " << part.toStdString();
        if (at >= 0) unmatched.removeAt(at);
    }
    EXPECT_TRUE(unmatched.isEmpty())
        << "unexpected warnings: " << unmatched.join(" | ").toStdString();
}

class PageFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(PageFixture, YieldsItsDefinition) {
    const Outcome o = readFixture(GetParam());
    // A fatal failure in there leaves that function alone; the field comparison below still runs,
    // against a blank proposal if no form was chosen.
    expectFormRight(o);
    for (int f = 0; f < StandardFieldCount; ++f)
        EXPECT_EQ(o.proposal.fields[f].toStdString(), o.expected.fields[f].toStdString())
            << standardFieldKey(StandardField(f));
}

// GoogleTest takes letters, digits and underscores in a parameter's name, so "rw-feed-list-add"
// becomes "rw_feed_list_add". Two fixtures that differ just in "-" against "_" would collide.
std::string caseName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& ch : name)
        if (ch == '-') ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(AddPages, PageFixture, ::testing::ValuesIn(Fixtures), caseName);

// The standard fields that go to the right control, the empty ones included: a field
// mapped where the page has none is as wrong as a miss.
template <size_t N>
int rightFields(const char* const (&fixtures)[N], int& total, QStringList& misses) {
    // The count of right fields starts afresh, but total and misses are added to as they stand, so
    // the caller must start them at zero and empty.
    int right = 0;
    for (const char* name : fixtures) {
        const Outcome o = readFixture(name);
        for (int f = 0; f < StandardFieldCount; ++f) {
            ++total;
            // With no form chosen every field counts as empty: those the page really lacks are
            // still right, and the others become misses.
            const QString got = o.reading.chosen >= 0 ? o.proposal.fields[f] : QString();
            if (got == o.expected.fields[f])
                ++right;
            else
                misses.append(
                    QString("%1 %2: '%3' for '%4'")
                        .arg(name, standardFieldKey(StandardField(f)), got, o.expected.fields[f]));
        }
    }
    return right;
}

TEST(PageFixtures, StandardFieldsMapRightOnAtLeast95Percent) {
    int total = 0;
    QStringList misses;
    const int right = rightFields(Fixtures, total, misses);
    // Printed on success as well, so a slow decline shows before it reaches the threshold.
    std::printf("standard fields right: %d of %d\n", right, total);
    // Multiplying both sides avoids the rounding of an integer division. With 240 fields, 228
    // right gives 22,800 against 22,800 and passes, while 227 gives 22,700 and fails.
    EXPECT_GE(right * 100, total * 95) << misses.join("\n").toStdString();
}

// Real scripts' pages: every action, method and extra field right, and at least 97% of
// the standard fields.
class RealWorldPage : public ::testing::TestWithParam<const char*> {};

TEST_P(RealWorldPage, YieldsItsFormRight) {
    // The standard fields are left out on purpose: a single wrong one does not fail its page here
    // but counts against the 97 percent below.
    expectFormRight(readFixture(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(AddPages, RealWorldPage, ::testing::ValuesIn(RealWorldFixtures), caseName);

TEST(PageFixtures, RealWorldStandardFieldsMapRightOnAtLeast97Percent) {
    int total = 0;
    QStringList misses;
    const int right = rightFields(RealWorldFixtures, total, misses);
    // The misses are printed even when the test passes, since up to 3 percent are tolerated and
    // would otherwise stay unseen.
    std::printf("real-world standard fields right: %d of %d\n%s\n", right, total,
                misses.join("\n").toStdString().c_str());
    EXPECT_GE(right * 100, total * 97) << misses.join("\n").toStdString();
}

} // namespace
