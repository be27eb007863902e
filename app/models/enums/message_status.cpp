#include "app/models/enums/message_status.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::string_view, MessageStatus::count> kMessageStatusNames = {"sending", "sent", "failed"};
static_assert(static_cast<std::size_t>(MessageStatus::failed) + 1 == MessageStatus::count);

}  // namespace

std::string_view MessageStatus::name() const noexcept { return kMessageStatusNames[index()]; }
std::string MessageStatus::toString() const { return enum_detail::qualifiedName("MessageStatus", name()); }

const std::array<MessageStatus, MessageStatus::count>& MessageStatus::values() {
    return enum_detail::kAllValues<MessageStatus>;
}

MessageStatus MessageStatus::fromJson(std::optional<std::string_view> text) {
    if (const auto status = enum_detail::exactly<MessageStatus>(kMessageStatusNames, text)) return *status;
    throw UnknownEnumValue("MessageStatus", text);
}

std::ostream& operator<<(std::ostream& os, MessageStatus value) { return os << value.toString(); }

}  // namespace quorvane
