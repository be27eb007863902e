#include "app/views/veska_chat/controller/veska_message_list.h"

namespace quorvane {

namespace {

const std::shared_ptr<const std::vector<Message>>& noMessagesPart() {
    static const std::shared_ptr<const std::vector<Message>> none = std::make_shared<const std::vector<Message>>();
    return none;
}

}  // namespace

VeskaMessageList::VeskaMessageList() : frozen_(noMessagesPart()), recent_(noMessagesPart()) {}

VeskaMessageList::VeskaMessageList(std::vector<Message> messages)
    : frozen_(std::make_shared<const std::vector<Message>>(std::move(messages))), recent_(noMessagesPart()) {}

std::optional<std::size_t> VeskaMessageList::indexOf(const std::string& id) const {
    for (std::size_t i = size(); i > 0; --i)
        if ((*this)[i - 1].id == id) return i - 1;
    return std::nullopt;
}

const Message* VeskaMessageList::find(const std::string& id) const {
    auto i = indexOf(id);
    return i ? &(*this)[*i] : nullptr;
}

VeskaMessageList VeskaMessageList::withAppended(Message message) const {
    if (recent_->size() < kRecentLimit) {
        auto recent = std::make_shared<std::vector<Message>>(*recent_);
        recent->push_back(std::move(message));
        return {frozen_, std::move(recent)};
    }
    auto frozen = std::make_shared<std::vector<Message>>(*frozen_);
    frozen->insert(frozen->end(), recent_->begin(), recent_->end());
    return {std::move(frozen), std::make_shared<const std::vector<Message>>(std::vector<Message>{std::move(message)})};
}

VeskaMessageList VeskaMessageList::withReplaced(std::size_t index, Message message) const {
    if (index >= frozen_->size()) {
        auto recent = std::make_shared<std::vector<Message>>(*recent_);
        (*recent)[index - frozen_->size()] = std::move(message);
        return {frozen_, std::move(recent)};
    }
    auto frozen = std::make_shared<std::vector<Message>>(*frozen_);
    (*frozen)[index] = std::move(message);
    return {std::move(frozen), recent_};
}

VeskaMessageList VeskaMessageList::without(std::size_t index) const {
    if (index >= frozen_->size()) {
        auto recent = std::make_shared<std::vector<Message>>(*recent_);
        recent->erase(recent->begin() + static_cast<std::ptrdiff_t>(index - frozen_->size()));
        return {frozen_, std::move(recent)};
    }
    auto frozen = std::make_shared<std::vector<Message>>(*frozen_);
    frozen->erase(frozen->begin() + static_cast<std::ptrdiff_t>(index));
    return {std::move(frozen), recent_};
}

std::vector<Message> VeskaMessageList::toVector() const {
    std::vector<Message> out(frozen_->begin(), frozen_->end());
    out.insert(out.end(), recent_->begin(), recent_->end());
    return out;
}

bool VeskaMessageList::operator==(const VeskaMessageList& other) const {
    if (sameAs(other)) return true;
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i)
        if (!((*this)[i] == other[i])) return false;
    return true;
}

}  // namespace quorvane
