#pragma once
// The cookies of one test or one page read, kept by libcurl's cookie engine by the
// browsers' rules (public suffixes, host-only cookies, Path, expiry, caps on count and
// size) and in memory only. Every request made with the same jar shares its cookies.

#include <memory>

class CookieJar {
  public:
    CookieJar(); // empty
    // A copy shares the same cookies; assign a fresh jar (`jar = {}`) to start anew.

    // curl's share handle holding the cookies. A running request keeps its own reference,
    // so the jar may be reset while it runs.
    std::shared_ptr<void> share() const;

  private:
    std::shared_ptr<void> state_; // the cookies' holder, shared by copies
};
