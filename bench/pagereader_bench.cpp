// Read Form on a 2 MB add page, measured against the least any reading must do: Gumbo's bare
// parse of the same bytes. Its time and its peak heap must each stay within 1.3 times Gumbo's.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QUrl>

#include <algorithm>
#include <ctime>
#include <gumbo.h>
#include <random>

#include "engines/categories.h"
#include "forms/pagereader.h"
#include "heapcount.h"

namespace {

// A big add page as directories serve them: scripts, menus, a search box and a login form,
// the add form with a 2,000-option category list, then thousands of listed sites, each with
// its own small rating form.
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
    page += "<!DOCTYPE html><html lang=en><head><meta charset=\"utf-8\">\n"
            "<meta name=viewport content=\"width=device-width, initial-scale=1\">\n"
            "<title>Submit your site - Web Directory</title>\n"
            "<link rel=stylesheet href=\"/css/main.css?v=3\">\n";
    for (int i = 0; i < 20; ++i)
        page += "<script>var config" + QByteArray::number(i) + " = {items: ['" + words(60) +
                "'], html: '</form><div>'};</script>\n";
    page += "<style>body{font:13px Verdana} td{padding:2px} .rate{display:inline}</style>"
            "</head>\n<body class=\"submit\">\n<div id=header><a href=\"/\"><img src=\"/logo.png\" "
            "alt=\"Web Directory\"></a>\n<form action=/search method=get class=search>"
            "<label for=q>Search</label> <input id=q name=q type=search placeholder=\"Search "
            "sites\"><input type=submit value=Go></form>\n"
            "<form action=\"/login.php\" method=post id=login><input name=user "
            "placeholder=Username> <input type=password name=pass placeholder=Password> <button "
            "type=submit>Log in</button></form></div>\n<ul id=nav>";
    for (int i = 0; i < 300; ++i)
        page += "<li><a href=\"/cat/" + QByteArray::number(i) + "\" class=navlink>" + words(2) +
                "</a></li>";
    page += "</ul>\n<div id=main><h1>Suggest a site</h1><p>" + words(40) +
            "</p>\n<table class=form><form action=\"submit.php\" method=post name=addsite>"
            "<input type=hidden name=token value=7f3a9c1e5b2d8f4a6c0e>\n";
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
    for (int i = 0; i < 2000; ++i) {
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
            "<tr><td><input type=submit name=submit value=Continue></td></tr></form></table>\n"
            "<h2>Recently added</h2>\n";
    int site = 0;
    while (page.size() < 2 * 1024 * 1024 - 2048) {
        const QByteArray id = QByteArray::number(site++);
        page += "<div class=\"listing\" id=\"site" + id + "\"><h3><a href=\"/site/" + id +
                "\" rel=nofollow>" + words(3) + "</a></h3><p class=desc>" + words(16) +
                "</p>\n<form class=rate action=\"/rate.php\" method=post><input type=hidden "
                "name=site value=" +
                id +
                "><select name=stars aria-label=Rating><option>1<option>2<option>3<option "
                "selected>4<option>5</select> <button type=submit>Rate</button></form> "
                "<a href=\"/report/" +
                id + "\" class=report>Report</a></div>\n<!-- listing -->\n";
    }
    page += "</div>\n<form action=\"/newsletter\" method=post id=newsletter><input type=email "
            "name=email placeholder=\"Your e-mail\"><input type=submit value=Subscribe></form>\n"
            "<div id=footer>" +
            words(30) + "</div></body></html>\n";
    return page;
}

const QByteArray& addPage() {
    static const QByteArray page = makeAddPage();
    return page;
}

// Gumbo's parse as the reader asks for it (parse errors are not recorded), the tree freed.
void parseWithGumbo(const QByteArray& bytes) {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* output =
        gumbo_parse_with_options(&options, bytes.constData(), size_t(bytes.size()));
    benchmark::DoNotOptimize(output);
    gumbo_destroy_output(&options, output);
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

// The most heap `step` held at once, above what was in use before it.
template <class Step> double peakHeap(Step step) {
    HeapCount::start();
    step();
    return double(HeapCount::stop());
}

// Read Form's reading of the page: the page read and the proposal for the form it chose.
// Gives the number of standard fields proposed.
int readAsReadFormDoes(const QByteArray& page, int* forms = nullptr) {
    const PageReading r = readPage(page, "text/html", QUrl("http://directory.example/add.php"));
    FormProposal proposal;
    if (r.chosen >= 0) proposal = proposeDefinition(r.forms[r.chosen]);
    benchmark::DoNotOptimize(proposal);
    if (forms) *forms = int(r.forms.size());
    int fields = 0;
    for (const QString& name : proposal.fields)
        fields += name.isEmpty() ? 0 : 1;
    return fields;
}

// Each iteration reads the page as Read Form does and parses it bare with Gumbo, in turn, so
// both meet the same machine state; the reported time is the reading's. "ratio" compares the
// times; "memory_ratio" the peak heap of each, counted once apart from the timed runs.
void BM_ReadAddPage(benchmark::State& state) {
    const QByteArray& page = addPage();
    double reading = 0;
    double floor = 0;
    int fields = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        fields = readAsReadFormDoes(page);
        const double read = threadSeconds();
        parseWithGumbo(page);
        const double parsed = threadSeconds();
        state.SetIterationTime(read - start);
        reading += read - start;
        floor += parsed - read;
    }
    if (fields != StandardFieldCount) state.SkipWithError("the add form was not read whole");
    int forms = 0;
    const double readingPeak = peakHeap([&] { readAsReadFormDoes(page, &forms); });
    const double floorPeak = peakHeap([&] { parseWithGumbo(page); });
    state.counters["forms"] = forms;
    state.counters["ratio"] = floor > 0 ? reading / floor : 0;
    state.counters["memory_ratio"] = floorPeak > 0 ? readingPeak / floorPeak : 0;
    state.counters["peak_MiB"] = readingPeak / (1 << 20);
    state.counters["gumbo_peak_MiB"] = floorPeak / (1 << 20);
}
BENCHMARK(BM_ReadAddPage)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
