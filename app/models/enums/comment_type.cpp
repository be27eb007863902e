#include "app/models/enums/comment_type.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::string_view, CommentType::count> kCommentTypeNames = {"image", "general", "unknown"};
static_assert(static_cast<std::size_t>(CommentType::unknown) + 1 == CommentType::count);

}  // namespace

std::string_view CommentType::name() const noexcept { return kCommentTypeNames[index()]; }
std::string CommentType::toString() const { return enum_detail::qualifiedName("CommentType", name()); }

const std::array<CommentType, CommentType::count>& CommentType::values() {
    return enum_detail::kAllValues<CommentType>;
}

CommentType CommentType::fromJson(std::optional<std::string_view> text) {
    if (const auto type = enum_detail::exactly<CommentType>(kCommentTypeNames, text)) return *type;
    return CommentType::unknown;
}

std::ostream& operator<<(std::ostream& os, CommentType value) { return os << value.toString(); }

}  // namespace quorvane
