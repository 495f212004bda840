#pragma once
// The demo engine served on 127.0.0.1 for one test, with the log of what it was asked.

#include <QString>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demoengine.h"

class DemoServer {
  public:
    DemoServer();  // serving once made, on a free port
    ~DemoServer(); // stops serving
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by `path`.
    QString url(const QString& path) const;
    // One line per request: method, path and status.
    std::vector<std::string> log();

  private:
    httplib::Server engine_;
    std::thread serving_;
    int port_ = 0;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};
