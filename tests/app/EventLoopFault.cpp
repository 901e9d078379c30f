// Loaded into the real bkw0001 ahead of Qt (LD_PRELOAD) by the last resort's test: the
// application's event loop fails at once, as BKW_EVENT_LOOP_FAULT says, instead of running. The
// program's own code stays as built.
#include <QApplication>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string_view>
#include <thread>

int QApplication::exec() {
    const char* fault = std::getenv("BKW_EVENT_LOOP_FAULT");
    const std::string_view kind = fault != nullptr ? fault : "";
    if (kind == "out-of-memory")
        throw std::bad_alloc();
    if (kind == "error")
        throw std::runtime_error("Cannot read \"x.sav\": the file ends early.");
    if (kind == "escaping") {
        // An error escaping a thread's function, where nothing may throw: std::terminate.
        std::thread([] { throw std::runtime_error("escaped where nothing may throw"); }).join();
    }
    return 0;
}
