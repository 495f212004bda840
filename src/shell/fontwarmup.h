#pragma once
// Reads the system's font configuration on a thread of its own while the application
// connects to the display: parsing that configuration is a good part of the time before the
// window shows, and the connection leaves the main thread mostly waiting for the display.

#include <thread>

class FontConfigWarmUp {
  public:
    // Starts nothing when `wanted` is false (a run that shows no window reads no fonts) or
    // when the program may use one processor only.
    explicit FontConfigWarmUp(bool wanted);
    ~FontConfigWarmUp();

    // Waits for the configuration; call before the first font is used.
    void wait();

  private:
    std::thread reader_;
};
