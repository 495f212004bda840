/*
 * Runs the demo engine on a thread of its own; its log lines can arrive while a test reads them,
 * so adding to the log and copying it both take one mutex.
 */
#include "demoserver.h"

DemoServer::DemoServer() {
    demo::setUpDemoEngine(engine_, [this](const std::string& line) {
        std::lock_guard lock(logMutex_);
        log_.push_back(line);
    });
    port_ = engine_.bind_to_any_port("127.0.0.1");
    serving_ = std::thread([this] { engine_.listen_after_bind(); });
}

DemoServer::~DemoServer() {
    engine_.stop();
    if (serving_.joinable()) serving_.join();
}

QString DemoServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

std::vector<std::string> DemoServer::log() {
    std::lock_guard lock(logMutex_);
    return log_;
}
