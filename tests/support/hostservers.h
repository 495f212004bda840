#pragma once
// Web servers on several loopback addresses (127.0.0.1, 127.0.0.2, ...), each a host of its
// own, answering every GET through one handler after a delay and counting how many requests
// each host serves at once.

#include <QString>
#include <QUrl>

#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HostServers {
  public:
    // Answers the page at `path` of host number `host` (0 for 127.0.0.1).
    using Handler =
        std::function<void(int host, const httplib::Request& request, httplib::Response& response)>;

    HostServers(int hosts, Handler handler, std::chrono::milliseconds delay = {});
    ~HostServers();
    HostServers(const HostServers&) = delete;
    HostServers& operator=(const HostServers&) = delete;

    int hosts() const { return int(servers_.size()); }
    // http://127.0.0.N:PORT/PATH for host number `host`.
    QUrl url(int host, const QString& path) const;

    // The most requests one host served at the same time, over all hosts.
    int mostAtOnceOnOneHost() const;
    // The most requests served at the same time, all hosts together.
    int mostAtOnce() const;
    int requestCount() const;

  private:
    struct Host {
        std::unique_ptr<httplib::Server> server;
        std::thread thread;
        int port = -1;
        int running = 0;
    };
    void serve(int host, const httplib::Request& request, httplib::Response& response);

    Handler handler_;
    std::chrono::milliseconds delay_;
    std::vector<Host> servers_;
    mutable std::mutex mutex_;
    int running_ = 0;
    int mostOnOne_ = 0;
    int most_ = 0;
    int requests_ = 0;
};
