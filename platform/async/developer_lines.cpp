#include "platform/async/developer_lines.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#ifndef QUORVANE_DEVELOPER_LINES
#define QUORVANE_DEVELOPER_LINES 1
#endif

namespace platform {
namespace {

std::atomic<bool> gEnabled{QUORVANE_DEVELOPER_LINES != 0};
std::mutex gMutex;
DeveloperLines::Sink gSink;

}  // namespace

bool DeveloperLines::enabled() { return gEnabled.load(); }

void DeveloperLines::setEnabled(bool on) { gEnabled.store(on); }

void DeveloperLines::write(const std::string& line) {
    if (!gEnabled.load()) return;
    std::lock_guard<std::mutex> lock(gMutex);
    if (gSink) {
        gSink(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

void DeveloperLines::setSink(Sink sink) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSink = std::move(sink);
}

}  // namespace platform
