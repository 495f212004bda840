// The editor's start-up with a long profile list in the site box, against the start-up with
// an empty list: the list must add little to opening the window.

#include <benchmark/benchmark.h>

#include "recordingreporter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>

#include "shell/createtestpage.h"
#include "shell/messages.h"
#include "shell/tmain.h"
#include "sites/sitestore.h"

namespace {

constexpr int ManyNames = 100000;
constexpr int MillionsOfNames = 2000000;

QTemporaryDir* root = nullptr;

// A workspace whose profile list holds `count` names.
QString workspaceWith(int count) {
    const QString base = root->filePath("names" + QString::number(count));
    QDir().mkpath(sitesDirectory(base));
    QByteArray text;
    text.reserve(qsizetype(count) * 24);
    for (int i = 0; i < count; ++i)
        text += "Site Profile " + QByteArray::number(i) + "\r\n";
    QFile file(profileListPath(base));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::fprintf(stderr, "cannot write the profile list\n");
    return base;
}

// Opens the editor in `base` as the program does, and then the page with the site box: made,
// shown, the site box filled.
void startUp(benchmark::State& state, int names) {
    const QString base = workspaceWith(names);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(base);
    int listed = -1;
    for (auto _ : state) {
        Tmain window;
        window.show();
        QApplication::processEvents();
        listed = window.createTestPage().ComboBox1->count();
    }
    QDir::setCurrent(previous);
    if (listed != names) state.SkipWithError("the site box does not list every name");
}

void BM_StartUpEmptyList(benchmark::State& state) {
    startUp(state, 0);
}
BENCHMARK(BM_StartUpEmptyList)->Unit(benchmark::kMillisecond);

void BM_StartUpManyNames(benchmark::State& state) {
    startUp(state, ManyNames);
}
BENCHMARK(BM_StartUpManyNames)->Unit(benchmark::kMillisecond);

// For the record: the list the window froze on before it held a model.
void BM_StartUpMillionsOfNames(benchmark::State& state) {
    startUp(state, MillionsOfNames);
}
BENCHMARK(BM_StartUpMillionsOfNames)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    root = &dir;
    // Nothing may wait for a click.
    Messages::setAnswerer([](const Messages::Box&) { return false; });

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto many = reporter.times.find("BM_StartUpManyNames");
    const auto floor = reporter.times.find("BM_StartUpEmptyList");
    if (many == reporter.times.end() || floor == reporter.times.end()) return 0;
    const double ratio = many->second / floor->second;
    std::printf("start-up with %d names/empty list ratio: %.2f (limit 2)\n", ManyNames, ratio);
    return ratio <= 2.0 ? 0 : 2;
}
