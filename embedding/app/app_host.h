#pragma once
// What the application library is given at start: the entry-point arguments,
// the view to fill, the bundle's data directory, the platform messenger and
// the UI loop. One per process, set up by runEntryPoint().
#include <functional>
#include <string>
#include <vector>

#include "embedding/abi.h"
#include "platform/async/future.h"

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

    // What the application does when the program shuts down, in the order
    // added: each step runs (the loop turning meanwhile) until it completes
    // or the shutdown's budget is spent. Callable before the entry point ran.
    using ShutdownStep = std::function<platform::Future<void>()>;
    static void addShutdownStep(std::string name, ShutdownStep step);

private:
    friend int runEntryPoint(const QvEntryArgs* args, void (*main)());
    friend void runShutdown(uint32_t budgetMs);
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

// The body of the library's exported shutdown call: runs the shutdown steps
// on the UI loop, turning the main context until each is done or the budget
// is spent. Runs once, from any context: a signal handler, or a task or
// continuation of the loop itself.
void runShutdown(uint32_t budgetMs);

}  // namespace embedding

// Defines the exported entry point and shutdown call of an application library.
//
// It also answers GnuTLS's question whether to set itself up as it loads:
// no. The library comes in with libcurl's LDAP and RTMP support only (libcurl
// here speaks TLS through OpenSSL), both of which set GnuTLS up themselves
// when they use it; set up at load it keeps some 0.9 MB (its ASN.1 trees, its
// random generator, the system's priorities) for nothing. GnuTLS asks through
// this function, which the loader finds in the application library before
// GnuTLS's own; unlike its GNUTLS_NO_IMPLICIT_INIT variable it leaves the
// environment, which the programs the application starts inherit, alone.
#define QUORVANE_APP_ENTRY_POINT(mainFunction)                                              \
    extern "C" __attribute__((visibility("default"))) int _gnutls_global_init_skip() { return 1; } \
    extern "C" __attribute__((visibility("default"))) int quorvane_app_entry(const QvEntryArgs* args) { \
        return ::embedding::runEntryPoint(args, (mainFunction));                            \
    }                                                                                       \
    extern "C" __attribute__((visibility("default"))) void quorvane_app_shutdown(uint32_t budgetMs) { \
        ::embedding::runShutdown(budgetMs);                                                 \
    }
