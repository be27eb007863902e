#include "devserver/server/faults.h"

namespace quorvane::devserver {

void FaultPlan::failNext(const std::string& method, const std::string& pattern, int status, int count) {
    std::lock_guard lock(mutex_);
    if (count <= 0) {
        faults_.erase({method, pattern});
        return;
    }
    faults_[{method, pattern}] = Fault{status, count};
}

void FaultPlan::clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<int> FaultPlan::take(const std::string& method, const std::string& pattern) {
    std::lock_guard lock(mutex_);
    auto it = faults_.find({method, pattern});
    if (it == faults_.end()) return std::nullopt;
    const int status = it->second.status;
    if (--it->second.left <= 0) faults_.erase(it);
    return status;
}

}  // namespace quorvane::devserver
