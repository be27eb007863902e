#pragma once
// What the application library is given at start: the entry-point arguments,
// the view to fill, the bundle's data directory, the platform messenger and
// the UI loop. One per process, set up by runEntryPoint().
#include <string>
#include <vector>

#include "embedding/abi.h"

namespace platform {
class GLibEventLoop;
}

namespace embedding {

class BinaryMessenger;

class AppHost {
public:
    // Throws std::logic_error before the entry point ran.
    static AppHost& instance();
    static AppHost* instanceOrNull();

    const std::vector<std::string>& entryPointArguments() const { return arguments_; }
    // The GtkContainer to fill; null once it was destroyed.
    GtkWidget* view() const { return view_; }
    const std::string& dataDirectory() const { return dataDir_; }
    BinaryMessenger& messenger() const { return *messenger_; }
    platform::GLibEventLoop& loop() const { return *loop_; }

private:
    friend int runEntryPoint(const QvEntryArgs* args, void (*main)());
    AppHost() = default;
    std::vector<std::string> arguments_;
    GtkWidget* view_ = nullptr;
    std::string dataDir_;
    BinaryMessenger* messenger_ = nullptr;
    platform::GLibEventLoop* loop_ = nullptr;
};

// The body of the library's exported entry point: checks the boundary's
// version, creates the UI loop (its frames tied to the view's frame clock),
// the messenger and the host, then runs `main` on the loop's thread. An
// exception escaping `main` is reported and the entry point fails.
int runEntryPoint(const QvEntryArgs* args, void (*main)());

}  // namespace embedding

// Defines the exported entry point of an application library.
#define QUORVANE_APP_ENTRY_POINT(mainFunction)                                              \
    extern "C" __attribute__((visibility("default"))) int quorvane_app_entry(const QvEntryArgs* args) { \
        return ::embedding::runEntryPoint(args, (mainFunction));                            \
    }
