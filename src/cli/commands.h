#pragma once
// The subcommands of engbldr-cli. Each prints its results and returns the exit code.

#include <QString>

#include "cli/arguments.h"

namespace Cli {

int runList(const Arguments& arguments, const QString& baseDir);
int runShow(const Arguments& arguments, const QString& baseDir);
int runCheck(const Arguments& arguments, const QString& baseDir);
int runReadForm(const Arguments& arguments, const QString& baseDir);
int runReadList(const Arguments& arguments, const QString& baseDir); // read-form --from-file
int runTest(const Arguments& arguments, const QString& baseDir);

} // namespace Cli
