#include "app/models/enums/post_kind.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::string_view, PostKind::count> kPostKindNames = {"cases", "articles", "text", "promoted", "poll"};
constexpr std::array<std::string_view, PostKind::count> kPostKindPostableTypes = {
    "case", "article", "text", "promoted", "poll",
};
static_assert(static_cast<std::size_t>(PostKind::poll) + 1 == PostKind::count);

}  // namespace

std::string_view PostKind::name() const noexcept { return kPostKindNames[index()]; }
std::string PostKind::toString() const { return enum_detail::qualifiedName("PostKind", name()); }

const std::array<PostKind, PostKind::count>& PostKind::values() {
    return enum_detail::kAllValues<PostKind>;
}

std::string_view PostKind::postableType() const noexcept { return kPostKindPostableTypes[index()]; }

PostKind PostKind::fromJson(std::optional<std::string_view> type) {
    if (const auto kind = enum_detail::exactly<PostKind>(kPostKindPostableTypes, type)) return *kind;
    throw UnknownEnumValue("PostKind", type);
}

std::ostream& operator<<(std::ostream& os, PostKind value) { return os << value.toString(); }

}  // namespace quorvane
