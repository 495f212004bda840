// The bare window in a program linked with the same libraries as the editor beyond Qt's
// widgets (the HTML parser, the font configuration; libcurl is opened with the first
// request), none of them used: what loading them costs before any code of ours runs.

#include <fontconfig/fontconfig.h>
#include <gumbo.h>

#include "barewindow.h"

int main(int argc, char** argv) {
    // Never true: keeps the libraries dependencies of the program.
    if (argc < 0) {
        gumbo_destroy_output(&kGumboDefaultOptions, nullptr);
        FcInit();
    }
    return runBareWindow(argc, argv);
}
