// Read Form on a 2 MB add page, measured against the least any reading must do: Gumbo's bare
// parse of the same bytes. The "ratio" counter must stay at 2 or below.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QUrl>

#include <ctime>
#include <gumbo.h>
#include <random>

#include "engines/categories.h"
#include "forms/pagereader.h"

namespace {

// A big add page as directories serve them: scripts, menus, a long category list, text.
QByteArray makeAddPage() {
    std::mt19937 random(20240601);
    static const char* const Words[] = {"garden",  "tools",   "online", "shop",   "best",
                                        "quality", "fresh",   "local",  "family", "service",
                                        "repair",  "classic", "music",  "travel", "guide"};
    auto words = [&](int count) {
        QByteArray text;
        for (int i = 0; i < count; ++i) {
            if (i) text += ' ';
            text += Words[random() % std::size(Words)];
        }
        return text;
    };
    QByteArray page;
    page.reserve(2200 * 1024);
    page += "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Add your site</title>\n";
    for (int i = 0; i < 40; ++i)
        page += "<script>var config" + QByteArray::number(i) + " = {items: ['" + words(60) +
                "'], html: '</form><div>'};</script>\n";
    page += "<style>body{font:13px Verdana} td{padding:2px}</style></head><body>\n";
    page += "<form action=/search method=get><input name=q><input type=submit value=Go></form>";
    page += "<div id=nav>";
    for (int i = 0; i < 2500; ++i)
        page +=
            "<a href=\"/cat/" + QByteArray::number(i) + "\" class=navlink>" + words(3) + "</a> | ";
    page += "</div>\n<table><form action=\"submit.php\" method=post>"
            "<input type=hidden name=token value=7f3a9c1e5b2d8f4a6c0e>";
    const char* const Fields[][2] = {{"Title", "TITLE"},
                                     {"URL", "URL"},
                                     {"Your Name", "OWNER_NAME"},
                                     {"Your Email", "OWNER_EMAIL"},
                                     {"Company", "COMPANY"},
                                     {"Phone", "PHONE"},
                                     {"Fax", "FAX"},
                                     {"Address", "ADDRESS"},
                                     {"City", "CITY"},
                                     {"State", "STATE"},
                                     {"Zip", "ZIP"},
                                     {"Country", "COUNTRY"},
                                     {"Keywords", "META_KEYWORDS"},
                                     {"Reciprocal URL", "RECPR_URL"}};
    for (const auto& field : Fields)
        page += QByteArray("<tr><td class=label>* ") + field[0] +
                ":</td><td><input type=text name=" + field[1] + " size=40></td></tr>\n";
    page += "<tr><td>Description:</td><td><textarea name=DESCRIPTION rows=4></textarea></td></tr>";
    page += "<tr><td>Category:</td><td><select name=CATEGORY_ID><option value=0>-- Select "
            "--</option>\n";
    for (int i = 0; i < 1600; ++i) {
        const QByteArray name = Categories::name(i % Categories::Count);
        const qsizetype split = name.indexOf("=>");
        const QByteArray parent = split < 0 ? name : name.left(split).trimmed();
        const QByteArray child = split < 0 ? QByteArray("General") : name.mid(split + 2).trimmed();
        if (i % 10 == 0)
            page += "<option value=" + QByteArray::number(i) + ">" + parent + "</option>\n";
        else
            page += "<option value=" + QByteArray::number(i) + ">&nbsp;&nbsp;|___" + child + ' ' +
                    words(1) + "</option>\n";
    }
    page += "</select></td></tr><tr><td><input type=checkbox name=AGREERULES> I agree</td></tr>"
            "<tr><td><input type=submit name=submit value=Continue></td></tr></form></table>\n";
    int row = 0;
    while (page.size() < 2 * 1024 * 1024) {
        page += "<table class=listing><tr>";
        for (int cell = 0; cell < 6; ++cell)
            page += "<td><a href=\"/site/" + QByteArray::number(row++) + "\"><b>" + words(2) +
                    "</b></a><br><span class=desc>" + words(14) + "</span></td>";
        page += "</tr></table>\n<!-- listing row -->\n<p>" + words(25) + "</p>\n";
    }
    page += "</body></html>\n";
    return page;
}

const QByteArray& addPage() {
    static const QByteArray page = makeAddPage();
    return page;
}

void parseWithGumbo(const QByteArray& bytes) {
    GumboOutput* output =
        gumbo_parse_with_options(&kGumboDefaultOptions, bytes.constData(), size_t(bytes.size()));
    benchmark::DoNotOptimize(output);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
}

void BM_GumboParseAddPage(benchmark::State& state) {
    const QByteArray& page = addPage();
    for (auto _ : state)
        parseWithGumbo(page);
    state.counters["bytes"] = double(page.size());
}
BENCHMARK(BM_GumboParseAddPage)->Unit(benchmark::kMillisecond);

// The processor time of this thread: other programs on a shared machine do not count.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Each iteration reads the page and parses it bare with Gumbo, in turn, so both meet the
// same machine state; the reported time is the reading's, "ratio" compares the two.
void BM_ReadAddPage(benchmark::State& state) {
    const QByteArray& page = addPage();
    const QUrl url("http://directory.example/add.php");
    double reading = 0;
    double floor = 0;
    int fields = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        const PageReading r = readPage(page, "text/html", url);
        FormProposal proposal;
        if (r.chosen >= 0) proposal = proposeDefinition(r.forms[r.chosen]);
        benchmark::DoNotOptimize(proposal);
        const double read = threadSeconds();
        parseWithGumbo(page);
        const double parsed = threadSeconds();
        state.SetIterationTime(read - start);
        reading += read - start;
        floor += parsed - read;
        fields = 0;
        for (const QString& name : proposal.fields)
            fields += name.isEmpty() ? 0 : 1;
    }
    if (fields != StandardFieldCount) state.SkipWithError("the add form was not read whole");
    state.counters["ratio"] = floor > 0 ? reading / floor : 0;
}
BENCHMARK(BM_ReadAddPage)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
