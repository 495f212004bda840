/*
 * Runs one HTTP server per loopback address, each with a listening thread of its own, and measures
 * how many requests overlap. A GET passes through serve(), which counts it in under the mutex,
 * waits and calls the handler without the lock, and then counts it out. The constructor returns
 * once every server is running.
 */
#include "hostservers.h"

#include <stdexcept>

HostServers::HostServers(int hosts, Handler handler, std::chrono::milliseconds delay)
    : handler_(std::move(handler)), delay_(delay), servers_(hosts) {
    for (int i = 0; i < hosts; ++i) {
        // The server threads keep references to these elements, so servers_ has its full size from
        // the start and must not grow later.
        Host& host = servers_[i];
        host.server = std::make_unique<httplib::Server>();
        host.server->Get(".*",
                         [this, i](const httplib::Request& request, httplib::Response& response) {
                             serve(i, request, response);
                         });
        const std::string address = "127.0.0." + std::to_string(i + 1);
        host.port = host.server->bind_to_any_port(address);
        if (host.port <= 0) throw std::runtime_error("cannot bind to " + address);
        host.thread = std::thread([&host] { host.server->listen_after_bind(); });
    }
    for (Host& host : servers_)
        while (!host.server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HostServers::~HostServers() {
    for (Host& host : servers_)
        host.server->stop();
    for (Host& host : servers_)
        if (host.thread.joinable()) host.thread.join();
}

QUrl HostServers::url(int host, const QString& path) const {
    return QUrl(
        QStringLiteral("http://127.0.0.%1:%2/%3").arg(host + 1).arg(servers_[host].port).arg(path));
}

void HostServers::serve(int host, const httplib::Request& request, httplib::Response& response) {
    {
        std::lock_guard lock(mutex_);
        ++requests_;
        ++running_;
        most_ = std::max(most_, running_);
        mostOnOne_ = std::max(mostOnOne_, ++servers_[host].running);
    }
    // Waiting with the mutex held would let requests through one by one, and both peaks would stay
    // at 1.
    if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
    handler_(host, request, response);
    std::lock_guard lock(mutex_);
    --running_;
    --servers_[host].running;
}

int HostServers::mostAtOnceOnOneHost() const {
    std::lock_guard lock(mutex_);
    return mostOnOne_;
}

int HostServers::mostAtOnce() const {
    std::lock_guard lock(mutex_);
    return most_;
}

int HostServers::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}
