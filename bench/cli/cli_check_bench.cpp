// engbldr-cli check against 20 local hosts (127.0.0.1 to 127.0.0.20) whose add pages each
// answer after 50 ms, for 200 and for 2,000 engines. Prints the whole run's time against the
// ideal (the total delay divided by the requests allowed at once), which must stay at or
// below 1.5 for both, and the program's peak memory, which must stay flat: 2,000 engines may
// take at most a few MiB more than 200. The program runs as a user runs it, a process of its
// own writing JSON to a file; the hosts run in this process.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../checkworkspace.h"

extern char** environ;

namespace {

constexpr int Hosts = 20;
constexpr int DelayMs = 50;
constexpr int MaxRunning = 8; // the check's requests at once
constexpr double RatioLimit = 1.5;
constexpr double FlatLimitMiB = 4; // more peak memory for 2,000 engines than for 200
constexpr int Counts[] = {200, 2000};

struct Run {
    qint64 elapsedMs = -1;
    long peakKiB = -1; // of the program's process alone
    int exitCode = -1;
};

// A spawned child starts out in this process's memory, and the kernel counts what this process
// held then in the child's peak, even past exec; the hosts served from here make that more
// than the program's own. So the program is started from a fresh copy of this benchmark, which
// holds little, forks it and writes its peak (KiB) to `reportPath`: argv after "--peak-of
// REPORT" is the program's own.
int reportPeakOf(const char* reportPath, char** programArgv) {
    const pid_t pid = fork();
    if (pid == 0) {
        execv(programArgv[0], programArgv);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 126;
    if (FILE* report = std::fopen(reportPath, "w")) {
        std::fprintf(report, "%ld\n", usage.ru_maxrss);
        std::fclose(report);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}

// Runs `engbldr-cli check --format json` with its output in `outPath`, through
// reportPeakOf for its peak memory.
Run runCheck(const QString& baseDir, const QString& outPath) {
    const QByteArray self = QFile::encodeName(QFile::symLinkTarget("/proc/self/exe"));
    const QByteArray report = QFile::encodeName(outPath + ".peak");
    const QByteArray program = ENGBLDR_CLI;
    const QByteArray workspace = QFile::encodeName(baseDir);
    const char* argv[] = {
        self.constData(), "--peak-of", report.constData(), program.constData(),   "check",
        "--format",       "json",      "--workspace",      workspace.constData(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                     QFile::encodeName(outPath).constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Run run;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
        return run;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return run;
    run.elapsedMs = clock.elapsed();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QFile peak(QString::fromLocal8Bit(report));
    if (peak.open(QIODevice::ReadOnly)) run.peakKiB = peak.readAll().trimmed().toLong();
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 3 && qstrcmp(argv[1], "--peak-of") == 0) return reportPeakOf(argv[2], argv + 3);
    QCoreApplication app(argc, argv);
    HostServers servers(
        Hosts,
        [](int, const httplib::Request&, httplib::Response& response) {
            response.set_content(CheckPage, "text/html");
        },
        std::chrono::milliseconds(DelayMs));
    std::printf("engbldr-cli check: %d hosts, each page after %d ms, %d requests at once, 1 per "
                "host\n",
                Hosts, DelayMs, MaxRunning);
    std::printf("%8s %9s %9s %7s %10s %6s\n", "engines", "time ms", "ideal ms", "ratio", "peak MiB",
                "OK");
    bool within = true;
    long firstPeak = -1;
    for (const int count : Counts) {
        QTemporaryDir dir;
        writeCheckWorkspace(dir.path(), servers, Hosts, count);
        const QString out = dir.filePath(QStringLiteral("check.json"));
        const Run run = runCheck(dir.path(), out);
        QFile file(out);
        const QJsonObject summary = file.open(QIODevice::ReadOnly)
                                        ? QJsonDocument::fromJson(file.readAll())
                                              .object()[QLatin1String("summary")]
                                              .toObject()
                                        : QJsonObject();
        const int ok = summary[QLatin1String("ok")].toInt(-1);
        const double ideal = double(count) * DelayMs / MaxRunning;
        const double ratio = run.elapsedMs / ideal;
        if (firstPeak < 0) firstPeak = run.peakKiB;
        const double growthMiB = (run.peakKiB - firstPeak) / 1024.0;
        const bool held =
            run.exitCode == 0 && ok == count && ratio <= RatioLimit && growthMiB <= FlatLimitMiB;
        within = within && held;
        std::printf("%8d %9lld %9.0f %7.2f %10.1f %6d%s\n", count, run.elapsedMs, ideal, ratio,
                    run.peakKiB / 1024.0, ok, held ? "" : "  << over the limit");
    }
    std::printf("limits: time <= %.1f x the ideal, peak memory at most %.0f MiB above 200 "
                "engines' for 2,000: %s\n",
                RatioLimit, FlatLimitMiB, within ? "within" : "EXCEEDED");
    return within ? 0 : 1;
}
