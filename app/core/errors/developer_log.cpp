#include "app/core/errors/developer_log.h"

#include <cstdio>
#include <mutex>

#include "platform/async/developer_lines.h"

namespace quorvane {
namespace {

std::mutex gMutex;
DeveloperLog::Sink gSink;

}  // namespace

void DeveloperLog::write(LogLevel level, const std::string& line) {
    if (!platform::DeveloperLines::enabled()) return;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gSink) {
            gSink(level, line);
            return;
        }
    }
    platform::DeveloperLines::write(line);
}

// The one switch of the platform layer decides; this is a view of it.
bool DeveloperLog::enabled() { return platform::DeveloperLines::enabled(); }
void DeveloperLog::setEnabled(bool on) { platform::DeveloperLines::setEnabled(on); }

void DeveloperLog::setSink(Sink sink) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSink = std::move(sink);
}

}  // namespace quorvane
