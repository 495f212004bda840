// The demo engine: serves its add page and form action on 127.0.0.1 until stopped.
#include "demoengine.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {
httplib::Server* running = nullptr;
void stop(int) {
    if (running) running->stop();
}
} // namespace

int main(int argc, char* argv[]) {
    int port = 8642;
    if (argc == 3 && std::string(argv[1]) == "--port") {
        port = std::atoi(argv[2]);
    } else if (argc != 1) {
        std::cerr << "usage: demo_engine [--port PORT]\n";
        return 2;
    }
    httplib::Server server;
    demo::setUpDemoEngine(
        server, [](const std::string& line) { std::cout << "demo engine: " << line << std::endl; });
    running = &server;
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    if (!server.bind_to_port("127.0.0.1", port)) {
        std::cerr << "demo engine: cannot listen on 127.0.0.1:" << port
                  << " (is another copy running?)\n";
        return 1;
    }
    std::cout << "demo engine: listening on http://127.0.0.1:" << port << "/" << std::endl;
    server.listen_after_bind();
    return 0;
}
