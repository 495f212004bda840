#include "shell/fontwarmup.h"

#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>

#include <clocale>

FontConfigWarmUp::FontConfigWarmUp(bool wanted) {
    cpu_set_t others;
    const int mainCpu = sched_getcpu();
    if (!wanted || mainCpu < 0 || sched_getaffinity(0, sizeof others, &others) != 0) return;
    CPU_CLR(mainCpu, &others);
    if (CPU_COUNT(&others) == 0) return;
    // The application takes its locale from the environment as it starts, while the
    // configuration is being read, which reads its numbers by the locale. Set before, the
    // application's setting finds it as it would leave it and changes nothing under the reader.
    std::setlocale(LC_ALL, "");
    // The configuration is the process's own: Qt's font database, made with the first font,
    // finds it read and takes it as it is.
    reader_ = std::thread([] { FcInit(); });
    // Moved off the main thread's processor as soon as it is made: left there, the reader
    // waited a couple of milliseconds for that processor, then slowed the main thread's
    // start by about as much as the reading saved.
    pthread_setaffinity_np(reader_.native_handle(), sizeof others, &others);
}

FontConfigWarmUp::~FontConfigWarmUp() {
    wait();
}

void FontConfigWarmUp::wait() {
    if (reader_.joinable()) reader_.join();
}
