// The bare window in a program linked with the same libraries as the editor (the HTTP
// library with its own dependencies, Qt's network module, the HTML parser), none of them
// used: what loading them costs before any code of ours runs.

#include <QNetworkProxy>
#include <curl/curl.h>
#include <gumbo.h>

#include "barewindow.h"

int main(int argc, char** argv) {
    // Never true: keeps each library a dependency of the program.
    if (argc < 0) {
        curl_version();
        gumbo_destroy_output(&kGumboDefaultOptions, nullptr);
        QNetworkProxy::applicationProxy();
    }
    return runBareWindow(argc, argv);
}
