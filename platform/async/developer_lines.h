#pragma once
// The one switch for developer lines: lines for the people building the app,
// each beginning with a bracketed component tag ("[main] ..."). They are on
// in development builds and off in release builds of the product; every
// logger of the app asks here. Never pass a secret, token or patient datum.
#include <functional>
#include <string>

namespace platform {

class DeveloperLines {
public:
    using Sink = std::function<void(const std::string& line)>;

    static bool enabled();
    // For tests and tools; the build decides the default.
    static void setEnabled(bool on);
    // Writes the line when enabled (standard error unless a sink is set).
    static void write(const std::string& line);
    // Where lines go; standard error when empty.
    static void setSink(Sink sink);
};

}  // namespace platform
