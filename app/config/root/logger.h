#pragma once
// The one shared console logger. Developer lines begin with a bracketed
// component tag ("[main] ..."); nothing is printed in release builds.
#include <string>

namespace quorvane {

class Logger {
public:
    void d(const std::string& line) const;  // developer detail
    void w(const std::string& line) const;  // something went wrong and was handled
    void e(const std::string& line) const;  // an error a repository met
    static bool enabled();
};

extern const Logger logger;

// A developer line on the shared logger.
void debugPrint(const std::string& line);

}  // namespace quorvane
