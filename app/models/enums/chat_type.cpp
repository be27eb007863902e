#include "app/models/enums/chat_type.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::string_view, ChatType::count> kChatTypeNames = {"oneToOne", "group"};
static_assert(static_cast<std::size_t>(ChatType::group) + 1 == ChatType::count);

}  // namespace

std::string_view ChatType::name() const noexcept { return kChatTypeNames[index()]; }
std::string ChatType::toString() const { return enum_detail::qualifiedName("ChatType", name()); }

const std::array<ChatType, ChatType::count>& ChatType::values() {
    return enum_detail::kAllValues<ChatType>;
}

std::optional<ChatType> ChatType::fromName(std::optional<std::string_view> text) {
    return enum_detail::exactly<ChatType>(kChatTypeNames, text);
}

std::ostream& operator<<(std::ostream& os, ChatType value) { return os << value.toString(); }

}  // namespace quorvane
