#include "app/config/root/logger.h"

#include <cstdio>

namespace quorvane {

const Logger logger;

bool Logger::enabled() {
#ifdef QUORVANE_RELEASE
    return false;
#else
    return true;
#endif
}

void Logger::d(const std::string& line) const {
    if (enabled()) std::fprintf(stderr, "%s\n", line.c_str());
}
void Logger::w(const std::string& line) const {
    if (enabled()) std::fprintf(stderr, "WARN %s\n", line.c_str());
}
void Logger::e(const std::string& line) const {
    if (enabled()) std::fprintf(stderr, "ERROR %s\n", line.c_str());
}

void debugPrint(const std::string& line) { logger.d(line); }

}  // namespace quorvane
