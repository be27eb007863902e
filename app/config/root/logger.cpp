#include "app/config/root/logger.h"

#include "platform/async/developer_lines.h"

namespace quorvane {

const Logger logger;

bool Logger::enabled() { return platform::DeveloperLines::enabled(); }

void Logger::d(const std::string& line) const { platform::DeveloperLines::write(line); }
void Logger::w(const std::string& line) const { platform::DeveloperLines::write("WARN " + line); }
void Logger::e(const std::string& line) const { platform::DeveloperLines::write("ERROR " + line); }

void debugPrint(const std::string& line) { logger.d(line); }

}  // namespace quorvane
