#include "cli/commands.h"
#include "cli/output.h"

namespace Cli {
int runTest(const Arguments&, const QString&) {
    printError("engbldr-cli: test is not built yet\n");
    return Failed;
}
} // namespace Cli
