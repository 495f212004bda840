/*
 * Runs the program as a child process and gathers its exit code and both output streams into one
 * result, which json() parses only when asked.
 */
#include "clirun.h"

#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

QJsonObject CliResult::json() const {
    // Output that is not a JSON object, such as an array or plain text, gives an empty object, not
    // a failure.
    return QJsonDocument::fromJson(out).object();
}

CliResult runCli(const QStringList& arguments, const QString& workingDir) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
    process.start(QStringLiteral(ENGBLDR_CLI), arguments);
    CliResult result;
    // The event loop runs meanwhile: some test servers answer from it.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120 * 1000)) {
        // On a timeout exitCode keeps its initial -1 and out stays empty; the wait lets the killed
        // child end before `process` is destroyed.
        process.kill();
        process.waitForFinished();
        result.err = "the program did not end";
        return result;
    }
    // A crash gives -2, which keeps it apart from the -1 of a timeout.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

void PrintTo(const CliResult& result, std::ostream* out) {
    *out << "exit " << result.exitCode << "\nstdout:\n"
         << result.out.toStdString() << "\nstderr:\n"
         << result.err.toStdString();
}
