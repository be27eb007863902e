#pragma once
// The developer log: lines for the people building the app, written only in
// development builds. Lines begin with a bracketed component tag; no secret,
// token or patient datum is ever written, so callers pass type names, not
// the text of failures.
#include <functional>
#include <string>

namespace quorvane {

enum class LogLevel { debug = 0, info = 1, warning = 2, error = 3 };

class DeveloperLog {
public:
    using Sink = std::function<void(LogLevel level, const std::string& line)>;

    static void write(LogLevel level, const std::string& line);
    // Whether lines are written; on in development builds, off otherwise.
    static bool enabled();
    static void setEnabled(bool on);
    // Where lines go; standard error when empty.
    static void setSink(Sink sink);
};

}  // namespace quorvane
