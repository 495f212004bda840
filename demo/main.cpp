// The demo engine: serves its add page and form action on 127.0.0.1 until stopped.
#include "demoengine.h"

#include <charconv>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {
constexpr int defaultPort = 8642;

// A signal handler receives nothing but the signal's number, so the server has to be reachable
// from here.
httplib::Server* running = nullptr;
// Makes listen_after_bind return, after which main ends with 0.
void stop(int) {
    if (running) running->stop();
}

void printHelp() {
    std::cout << "Usage: engbldr-demo-engine [--port PORT]\n"
                 "A small web directory on this computer, to try engine definitions against.\n"
                 "It listens on http://127.0.0.1:PORT/ (port "
              << defaultPort
              << " unless told) until stopped with Ctrl+C,\n"
                 "and answers each submission with the fields it received.\n"
                 "\n"
                 "  --port PORT    listen on PORT (1 to 65535)\n"
                 "  -h, --help     show this help and exit\n";
}

// Accepts digits from start to end: "80a" fails because parsing stops at the "a", "70000" because
// of the range, and an empty or overflowing text through `error`.
std::optional<int> parsePort(std::string_view text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// Returns the exit code for a wrong command line, 2, so that main can return the call itself; a
// port that cannot be bound gives 1.
int refuse(const std::string& problem) {
    std::cerr << "engbldr-demo-engine: " << problem << "\nTry 'engbldr-demo-engine --help'.\n";
    return 2;
}
} // namespace

int main(int argc, char* argv[]) {
    int port = defaultPort;
    // Arguments take effect in order: help ends the program at once, and a repeated --port
    // overrides the one before.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            printHelp();
            return 0;
        }
        if (argument != "--port") return refuse("unknown argument '" + argument + "'");
        if (i + 1 == argc) return refuse("--port needs a port number");
        const auto parsed = parsePort(argv[++i]);
        if (!parsed) return refuse(std::string("not a port number: '") + argv[i] + "'");
        port = *parsed;
    }

    httplib::Server server;
    demo::setUpDemoEngine(
        server, [](const std::string& line) { std::cout << "demo engine: " << line << std::endl; });
    // Set before the handlers are installed, so they find the server.
    running = &server;
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    if (const std::string problem = demo::bindExclusively(server, port); !problem.empty()) {
        std::cerr << "engbldr-demo-engine: " << problem << "\n";
        return 1;
    }
    std::cout << "demo engine: listening on http://127.0.0.1:" << port << "/" << std::endl;
    // Blocks here, serving requests, until stop is called.
    server.listen_after_bind();
    return 0;
}
