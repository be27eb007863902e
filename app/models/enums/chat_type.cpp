#include "app/models/enums/chat_type.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::string_view, ChatType::count> kNames = {"oneToOne", "group"};
static_assert(static_cast<std::size_t>(ChatType::group) + 1 == ChatType::count);

}  // namespace

std::string_view ChatType::name() const noexcept { return kNames[index()]; }
std::string ChatType::toString() const { return enum_detail::qualifiedName("ChatType", name()); }

const std::array<ChatType, ChatType::count>& ChatType::values() {
    static constexpr auto all = enum_detail::allValues<ChatType>();
    return all;
}

std::optional<ChatType> ChatType::fromName(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const auto i = enum_detail::indexOf(kNames, *text);
    if (!i) return std::nullopt;
    return values()[*i];
}

std::ostream& operator<<(std::ostream& os, ChatType value) { return os << value.toString(); }

}  // namespace quorvane
