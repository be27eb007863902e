#include "app/core/errors/developer_log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#ifndef QUORVANE_DEVELOPER_LOG
#define QUORVANE_DEVELOPER_LOG 0
#endif

namespace quorvane {
namespace {

std::atomic<bool> gEnabled{QUORVANE_DEVELOPER_LOG != 0};
std::mutex gMutex;
DeveloperLog::Sink gSink;

}  // namespace

void DeveloperLog::write(LogLevel level, const std::string& line) {
    if (!gEnabled.load()) return;
    std::lock_guard<std::mutex> lock(gMutex);
    if (gSink) {
        gSink(level, line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

bool DeveloperLog::enabled() { return gEnabled.load(); }
void DeveloperLog::setEnabled(bool on) { gEnabled.store(on); }

void DeveloperLog::setSink(Sink sink) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSink = std::move(sink);
}

}  // namespace quorvane
