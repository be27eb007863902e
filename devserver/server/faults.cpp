#include "devserver/server/faults.h"

#include "devserver/server/client_json.h"

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

void FaultPlan::failNext(const std::string& method, const std::string& pattern, int status, int count,
                         std::optional<BodyMatch> bodyMatch, int after) {
    std::lock_guard lock(mutex_);
    if (count <= 0) {
        faults_.erase({method, pattern});
        return;
    }
    faults_[{method, pattern}] = Fault{status, count, std::move(bodyMatch), after > 0 ? after : 0};
}

void FaultPlan::delayNext(const std::string& method, const std::string& pattern, std::chrono::milliseconds delay,
                          int count) {
    std::lock_guard lock(mutex_);
    if (count <= 0 || delay.count() <= 0) {
        holds_.erase({method, pattern});
        return;
    }
    holds_[{method, pattern}] = Hold{delay, count};
}

void FaultPlan::clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    holds_.clear();
    journalled_.clear();
    journal_.clear();
    for (auto& [route, gate] : gates_) gate.open = true;
    gateChanged_.notify_all();
}

void FaultPlan::holdNext(const std::string& method, const std::string& pattern) {
    std::lock_guard lock(mutex_);
    gates_[{method, pattern}] = Gate{};
}

void FaultPlan::release(const std::string& method, const std::string& pattern) {
    std::lock_guard lock(mutex_);
    auto it = gates_.find({method, pattern});
    if (it == gates_.end()) return;
    if (it->second.reached) it->second.open = true;
    else gates_.erase(it);
    gateChanged_.notify_all();
}

bool FaultPlan::holding(const std::string& method, const std::string& pattern) {
    std::lock_guard lock(mutex_);
    auto it = gates_.find({method, pattern});
    return it != gates_.end() && it->second.reached && !it->second.open;
}

void FaultPlan::waitIfHeld(const std::string& method, const std::string& pattern) {
    std::unique_lock lock(mutex_);
    const auto key = std::make_pair(method, pattern);
    auto it = gates_.find(key);
    if (it == gates_.end() || it->second.reached) return;
    it->second.reached = true;
    gateChanged_.notify_all();
    gateChanged_.wait_for(lock, std::chrono::minutes(1), [&] {
        auto now = gates_.find(key);
        return now == gates_.end() || now->second.open;
    });
    gates_.erase(key);
}

std::optional<int> FaultPlan::take(const std::string& method, const std::string& pattern, const std::string& body) {
    std::lock_guard lock(mutex_);
    auto it = faults_.find({method, pattern});
    if (it == faults_.end()) return std::nullopt;
    if (const auto& match = it->second.bodyMatch) {
        const auto json = parseClientJson(body);
        if (!json || !json->is_object()) return std::nullopt;
        const auto value = json->find(match->first);
        if (value == json->end() || !value->is_string() || value->get<std::string>() != match->second)
            return std::nullopt;
    }
    if (it->second.skip > 0) {
        --it->second.skip;
        return std::nullopt;
    }
    const int status = it->second.status;
    if (--it->second.left <= 0) faults_.erase(it);
    return status;
}

}  // namespace quorvane::devserver

namespace quorvane::devserver {

int FaultPlan::delaysLeft(const std::string& method, const std::string& pattern) {
    std::lock_guard lock(mutex_);
    auto it = holds_.find({method, pattern});
    return it == holds_.end() ? 0 : it->second.left;
}

std::optional<std::chrono::milliseconds> FaultPlan::takeDelay(const std::string& method, const std::string& pattern) {
    std::lock_guard lock(mutex_);
    auto it = holds_.find({method, pattern});
    if (it == holds_.end()) return std::nullopt;
    const std::chrono::milliseconds delay = it->second.delay;
    if (--it->second.left <= 0) holds_.erase(it);
    return delay;
}

}  // namespace quorvane::devserver

namespace quorvane::devserver {

void FaultPlan::journalRoutes(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    journalled_.push_back(prefix);
}

void FaultPlan::note(const std::string& method, const std::string& pattern, const std::string& path,
                     const std::string& body, std::optional<int> fault) {
    std::lock_guard lock(mutex_);
    for (const std::string& prefix : journalled_) {
        if (!pattern.starts_with(prefix)) continue;
        journal_.push_back(JournalEntry{method, pattern, path, body, fault});
        return;
    }
}

std::vector<FaultPlan::JournalEntry> FaultPlan::journal() {
    std::lock_guard lock(mutex_);
    return journal_;
}

}  // namespace quorvane::devserver
