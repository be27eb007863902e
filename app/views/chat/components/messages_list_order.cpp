#include "app/views/chat/components/messages_list_order.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "app/views/chat/providers/message_order.h"

namespace quorvane {

bool MessagesListOrder::update(std::vector<Message> messages) {
    bool same = messages.size() == signature_.size();
    for (std::size_t i = 0; same && i < messages.size(); ++i)
        same = signature_[i].first == messages[i].id &&
               signature_[i].second == messages[i].createdAt.microsecondsSinceEpoch();
    if (!same) {
        ++sorts_;
        order_.resize(messages.size());
        std::iota(order_.begin(), order_.end(), std::size_t{0});
        std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
            return compareMessagesChronologically(messages[a], messages[b]) < 0;
        });
        signature_.clear();
        signature_.reserve(messages.size());
        for (const Message& m : messages) signature_.emplace_back(m.id, m.createdAt.microsecondsSinceEpoch());
    }
    // The current records, in the kept order: a changed text shows.
    ordered_.clear();
    ordered_.reserve(order_.size());
    for (std::size_t i : order_) ordered_.push_back(messages[i]);
    if (same) return false;
    positionById_.clear();
    for (std::size_t i = 0; i < ordered_.size(); ++i) positionById_[ordered_[i].id] = i;
    for (auto it = keyById_.begin(); it != keyById_.end();)
        it = positionById_.count(it->first) ? std::next(it) : keyById_.erase(it);
    for (const auto& [id, position] : positionById_)
        if (!keyById_.count(id)) keyById_[id] = nextKey_++;
    rows_.clear();
    std::optional<platform::CivilDate> lastDay;
    for (std::size_t i = 0; i < ordered_.size(); ++i) {
        // Each day line is the local day of the instant, whatever zone the
        // time was written in.
        const platform::CivilDate day = ordered_[i].createdAt.toLocal().date();
        if (!lastDay || *lastDay != day) {
            rows_.push_back(Row{"day:" + day.toString(), true, day, 0});
            lastDay = day;
        }
        rows_.push_back(Row{rowKeyOf(ordered_[i].id), false, day, i});
    }
    return true;
}

std::vector<std::string> MessagesListOrder::newestFirstIds() const {
    std::vector<std::string> ids;
    ids.reserve(ordered_.size());
    for (auto it = ordered_.rbegin(); it != ordered_.rend(); ++it) ids.push_back(it->id);
    return ids;
}

const Message* MessagesListOrder::messageOf(const std::string& rowKey) const {
    if (rowKey.rfind("m:", 0) != 0) return nullptr;
    auto it = positionById_.find(rowKey.substr(2));
    return it == positionById_.end() ? nullptr : &ordered_[it->second];
}

std::uint64_t MessagesListOrder::keyOf(const std::string& messageId) const {
    auto it = keyById_.find(messageId);
    return it == keyById_.end() ? 0 : it->second;
}

}  // namespace quorvane
