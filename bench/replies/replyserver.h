#pragma once
// The engine of the reply benchmark: a local HTTP server whose replies are large or endless,
// made up as they are sent so that the server itself holds little memory.

#include <httplib.h>

#include <memory>
#include <thread>

class ReplyServer {
  public:
    // Each of these paths answers a POST with ReplyBytes bytes of its kind.
    static constexpr const char* HtmlPath = "/html";     // ordinary HTML
    static constexpr const char* WordPath = "/word";     // one letter, over and over
    static constexpr const char* BinaryPath = "/binary"; // random bytes
    // Answers with HTML that never ends.
    static constexpr const char* EndlessPath = "/endless";
    static constexpr std::size_t ReplyBytes = 16 * 1024 * 1024;

    ReplyServer();
    ~ReplyServer();
    int port() const { return port_; }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
};
