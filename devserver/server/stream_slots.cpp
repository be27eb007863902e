#include "devserver/server/stream_slots.h"

#include <stdexcept>
#include <utility>

namespace quorvane::devserver {

struct StreamSlots::Counts {
    mutable std::mutex mutex;
    std::map<std::string, std::size_t> byMember;
    std::size_t total = 0;
};

StreamSlots::Slot::Slot(std::shared_ptr<Counts> counts, std::string member)
    : counts_(std::move(counts)), member_(std::move(member)) {}

StreamSlots::Slot::~Slot() {
    std::lock_guard lock(counts_->mutex);
    --counts_->total;
    auto it = counts_->byMember.find(member_);
    if (it != counts_->byMember.end() && --it->second == 0) counts_->byMember.erase(it);
}

StreamSlots::StreamSlots(Limits limits) : limits_(limits), counts_(std::make_shared<Counts>()) {
    if (limits_.perMember < 1 || limits_.total < limits_.perMember)
        throw std::invalid_argument("stream slots need 1 <= per member <= total");
}

StreamSlots::Claim StreamSlots::take(const std::string& member) {
    std::lock_guard lock(counts_->mutex);
    auto it = counts_->byMember.find(member);
    const std::size_t held = it == counts_->byMember.end() ? 0 : it->second;
    if (held >= limits_.perMember) return Claim{nullptr, Refusal::memberFull};
    if (counts_->total >= limits_.total) return Claim{nullptr, Refusal::allFull};
    ++counts_->byMember[member];
    ++counts_->total;
    return Claim{std::shared_ptr<Slot>(new Slot(counts_, member)), Refusal::none};
}

std::size_t StreamSlots::open() const {
    std::lock_guard lock(counts_->mutex);
    return counts_->total;
}

std::size_t StreamSlots::openFor(const std::string& member) const {
    std::lock_guard lock(counts_->mutex);
    auto it = counts_->byMember.find(member);
    return it == counts_->byMember.end() ? 0 : it->second;
}

}  // namespace quorvane::devserver
