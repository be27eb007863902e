#include "app/models/enums/message_type.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::string_view, MessageType::count> kMessageTypeNames = {"text", "image", "postable", "notification", "deleted", "ai", "unknown"};
static_assert(static_cast<std::size_t>(MessageType::unknown) + 1 == MessageType::count);

}  // namespace

std::string_view MessageType::name() const noexcept { return kMessageTypeNames[index()]; }
std::string MessageType::toString() const { return enum_detail::qualifiedName("MessageType", name()); }

const std::array<MessageType, MessageType::count>& MessageType::values() {
    return enum_detail::kAllValues<MessageType>;
}

MessageType MessageType::fromJson(std::optional<std::string_view> text) {
    return enum_detail::exactly<MessageType>(kMessageTypeNames, text).value_or(unknown);
}

std::ostream& operator<<(std::ostream& os, MessageType value) { return os << value.toString(); }

}  // namespace quorvane
