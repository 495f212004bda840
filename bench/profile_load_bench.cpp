// Loading a site profile happens at every keystroke in the site box, so it is measured
// against the least any load must do: read the profiles file once and find its line breaks.
// Saving an engine with very many extra fields is measured against writing its bytes once.

#include <benchmark/benchmark.h>

#include "recordingreporter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "engines/enginefile.h"
#include "engines/saveengine.h"
#include "files/atomicwrite.h"
#include "sites/lprofile.h"
#include "sites/sitestore.h"

namespace {

// The load benchmark looks for a profile near the end of these, so the count sets how much text
// stands before its target.
constexpr int ProfileCount = 10000;
// Set by main from its temporary directory before a benchmark runs. The writer of the profiles
// file and the benchmarks here build their paths from it.
QString baseDir;

// Shared by the file's writer and the load benchmark, so the name looked up matches a section
// header exactly: 9990 gives "Site Profile 9990" in both.
QByteArray profileName(int i) {
    return "Site Profile " + QByteArray::number(i);
}

// Text that looks like what users type: words of a few letters.
class Words {
  public:
    // Joins the words with single spaces, none at either end. Each call moves the generator on, so
    // the text depends on the order of the calls.
    QByteArray next(int count) {
        static const char* const Pool[] = {
            "garden", "tools",   "online", "shop",    "best",   "quality", "fresh",   "local",
            "family", "owned",   "since",  "service", "repair", "classic", "vintage", "parts",
            "music",  "lessons", "travel", "guide",   "books",  "coffee",  "bakery",  "studio"};
        QByteArray text;
        for (int i = 0; i < count; ++i) {
            if (i) text += ' ';
            text += Pool[generator_() % std::size(Pool)];
        }
        return text;
    }

  private:
    // The fixed seed gives the same words in every run, which keeps the file's size and its times
    // comparable between runs.
    std::mt19937 generator_{20240601};
};

// About 10 MB: every key the loader reads, plus the bookkeeping keys the companion adds.
void writeProfilesFile() {
    Words words;
    QByteArray text;
    // Room for the whole text at once, so that appending need not copy megabytes again and again.
    text.reserve(11 * 1024 * 1024);
    for (int i = 0; i < ProfileCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += '[' + profileName(i) + "]\r\n";
        text += "FORWARD=http://\r\n";
        text += "URL=www.site" + n + ".example/\r\n";
        text += "TITLE=" + words.next(5) + "\r\n";
        text += "DESC=" + words.next(30) + "\r\n";
        text += "CATEGORY=Consumer => Goods\r\n";
        // Writes KEY1 to KEY18, numbered from 1, with two words each.
        for (int k = 1; k <= 18; ++k)
            text += "KEY" + QByteArray::number(k) + '=' + words.next(2) + "\r\n";
        text += "NAME=Webmaster " + n + "\r\n";
        text += "COMPANY=" + words.next(3) + " Ltd\r\n";
        text += "CITY=Springfield\r\nCOUNTRY=United States\r\n";
        text += "EMAIL=owner" + n + "@site" + n + ".example\r\n";
        text += "ADDRESS=" + n + " Main Street\r\nSTATE=IL\r\nZIP=62701\r\n";
        text += "PHONE=555-010-" + n + "\r\nFAX=555-020-" + n + "\r\n";
        // The second line break leaves an empty line between this section and the next header.
        text += "LASTSUBMIT=2024-06-01\r\nSUBMITCOUNT=" + n + "\r\nNOTES=" + words.next(12) +
                "\r\n\r\n";
    }
    // QFile does not create missing folders, so the folder must exist before the file is opened.
    QDir(baseDir).mkpath("sites");
    QFile file(profilesPath(baseDir));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::fprintf(stderr, "cannot write the profiles file\n");
}

void BM_LoadProfileNearEnd(benchmark::State& state) {
    const Tsiteload loader(baseDir);
    // Section 9990 of 0 to 9999: a search from the top passes nearly the whole file before it
    // finds the name.
    const QByteArray name = profileName(ProfileCount - 10);
    Tform1 record;
    for (auto _ : state) {
        loader.loadProfile(name, record);
        benchmark::DoNotOptimize(record);
    }
    // Checked after the loop, so that it costs no measured time. The writer gave section 9990 the
    // line "NAME=Webmaster 9990"; any other name means that the time belongs to a load that did
    // not find its profile.
    if (record.name != "Webmaster " + QByteArray::number(ProfileCount - 10))
        state.SkipWithError("the profile was not found");
}
BENCHMARK(BM_LoadProfileNearEnd)->Unit(benchmark::kMillisecond);

// The floor for the load: the file is opened and read afresh in each iteration, because the load
// is compared with reading and scanning together.
void BM_ReadFileAndFindLineBreaks(benchmark::State& state) {
    const QString path = profilesPath(baseDir);
    qint64 lines = 0;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // After SkipWithError a range-based benchmark loop must be left by hand, hence the
            // break here and in the loops below.
            state.SkipWithError("cannot read the profiles file");
            break;
        }
        const QByteArray text = file.readAll();
        // Started again for each pass, so the count is that of one reading.
        lines = 0;
        const char* p = text.constData();
        const char* end = p + text.size();
        // Each search starts one past the last hit. When the text ends in a line break, p reaches
        // end, the length is 0 and memchr gives null, which ends the loop.
        while (const void* hit = std::memchr(p, '\n', size_t(end - p))) {
            ++lines;
            p = static_cast<const char*>(hit) + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_ReadFileAndFindLineBreaks)->Unit(benchmark::kMillisecond);

// A definition with every box filled and `extraFields` extra fields.
EngineDefinition benchmarkEngine(const QByteArray& name, int extraFields) {
    EngineDefinition engine;
    engine.name = name;
    engine.addUrl = "http://engine.example/add.html";
    engine.method = "POST";
    engine.action = "http://engine.example/cgi-bin/add.cgi";
    for (int i = 0; i < StandardFieldCount; ++i)
        engine.fields[i] = "field_" + QByteArray::number(i);
    for (int i = 0; i < Categories::Count; ++i)
        engine.categories[i] = "Engine category " + QByteArray::number(i);
    // Each entry is a name and a value parted by a comma, such as "hidden7,value 7".
    for (int i = 0; i < extraFields; ++i)
        engine.extraFields.append("hidden" + QByteArray::number(i) + ",value " +
                                  QByteArray::number(i));
    return engine;
}

// Times the plain writer with ten extra fields. It is reported only; main sets no limit for it.
void BM_WriteWholeEngineDefinition(benchmark::State& state) {
    const EngineDefinition engine = benchmarkEngine("Benchmark Engine", 10);
    QDir(baseDir).mkpath("data");
    const QString path = definitionPath(baseDir, engine.name);
    for (auto _ : state) {
        // A true result means failure here, and likewise for saveEngine below.
        if (writeEngineDefinition(path, engine)) {
            state.SkipWithError("cannot write the definition");
            break;
        }
    }
}
BENCHMARK(BM_WriteWholeEngineDefinition)->Unit(benchmark::kMillisecond);

// Saving a definition with many extra fields, against writing the same bytes once.
constexpr int ManyExtraFields = 100000;

// Both save benchmarks and their floor start from this one definition, so their ratios compare
// nearly equal amounts of data.
EngineDefinition engineWithManyExtraFields() {
    return benchmarkEngine("Many Fields", ManyExtraFields);
}

void BM_SaveManyExtraFields(benchmark::State& state) {
    const EngineDefinition engine = engineWithManyExtraFields();
    // Saved once before: each save replaces every key of a file that holds them all.
    for (auto _ : state) {
        if (saveEngine(baseDir, engine)) {
            state.SkipWithError("cannot save the definition");
            break;
        }
    }
    state.counters["bytes"] = double(QFile(definitionPath(baseDir, engine.name)).size());
}
BENCHMARK(BM_SaveManyExtraFields)->Unit(benchmark::kMillisecond);

// The first save of such an engine: no file to merge into.
void BM_SaveManyExtraFieldsFirstTime(benchmark::State& state) {
    EngineDefinition engine = engineWithManyExtraFields();
    // A name of its own, so that removing this file does not disturb the one
    // BM_SaveManyExtraFields saves into.
    engine.name = "Many Fields First";
    const QString path = definitionPath(baseDir, engine.name);
    for (auto _ : state) {
        // The removal is kept out of the measured time. On the very first pass there is no file to
        // remove, and the failed removal does not matter.
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
        if (saveEngine(baseDir, engine)) {
            state.SkipWithError("cannot save the definition");
            break;
        }
    }
}
BENCHMARK(BM_SaveManyExtraFieldsFirstTime)->Unit(benchmark::kMillisecond);

void BM_WriteManyExtraFieldsBytesOnce(benchmark::State& state) {
    const EngineDefinition engine = engineWithManyExtraFields();
    // Saved here, untimed, so that the floor has its file even when a filter leaves the other
    // benchmarks out.
    if (saveEngine(baseDir, engine)) {
        state.SkipWithError("cannot save the definition");
        return;
    }
    QFile saved(definitionPath(baseDir, engine.name));
    if (!saved.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot read the definition");
        return;
    }
    // The floor writes the very bytes saveEngine produced, read back once before the timing
    // starts.
    const QByteArray bytes = saved.readAll();
    const QString copy = baseDir + "/data/copy.tnx";
    for (auto _ : state) {
        // Unlike saveEngine, this call returns true on success.
        if (!writeWholeFile(copy, bytes)) {
            state.SkipWithError("cannot write the copy");
            break;
        }
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_WriteManyExtraFieldsBytesOnce)->Unit(benchmark::kMillisecond);

} // namespace

// The folder and the profiles file must be ready before the benchmarks run. The exit code is 0
// within the limits, 1 without a temporary directory and 2 when a ratio is over its limit.
int main(int argc, char** argv) {
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    baseDir = dir.path();
    writeProfilesFile();

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Each pair that ran prints its ratio; a filtered-out pair has nothing to compare.
    bool withinLimits = true;
    // Divides two recorded times, which is sound only while both benchmarks report in the same
    // unit, here milliseconds. For example, 30 ms against 12 ms is 2.50 and passes a limit of 3.
    auto compare = [&](const char* label, const char* measured, const char* floor, double limit) {
        const auto m = reporter.times.find(measured);
        const auto f = reporter.times.find(floor);
        if (m == reporter.times.end() || f == reporter.times.end()) return;
        const double ratio = m->second / f->second;
        std::printf("%s/floor ratio: %.2f (limit %g)\n", label, ratio, limit);
        // A ratio equal to the limit passes, and a later pair that passes cannot undo an earlier
        // failure.
        withinLimits = withinLimits && ratio <= limit;
    };
    compare("load", "BM_LoadProfileNearEnd", "BM_ReadFileAndFindLineBreaks", 3.0);
    compare("save", "BM_SaveManyExtraFields", "BM_WriteManyExtraFieldsBytesOnce", 2.0);
    compare("first save", "BM_SaveManyExtraFieldsFirstTime", "BM_WriteManyExtraFieldsBytesOnce",
            2.0);
    // Read Form compares with Gumbo inside each iteration, time and memory alike.
    const auto read = reporter.counters.find("BM_ReadAddPage/manual_time");
    // The library adds "/manual_time" to the name of a benchmark registered with UseManualTime, so
    // the key must carry it.
    if (read != reporter.counters.end()) {
        for (const auto& [counter, label] : {std::pair<std::string, const char*>{"ratio", "read form"},
                                              {"memory_ratio", "read form memory"}}) {
            const double ratio = read->second[counter];
            std::printf("%s/gumbo ratio: %.2f (limit 1.3)\n", label, ratio);
            // Time and memory must both pass: 1.25 for time with 1.40 for memory still makes the
            // program return 2.
            withinLimits = withinLimits && ratio <= 1.3;
        }
    }
    return withinLimits ? 0 : 2;
}
