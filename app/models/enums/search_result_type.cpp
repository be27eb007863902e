#include "app/models/enums/search_result_type.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::string_view, SearchResultType::count> kSearchResultTypeNames = {
    "user", "entry", "post", "space", "room", "event", "performer", "practice",
};
static_assert(static_cast<std::size_t>(SearchResultType::practice) + 1 == SearchResultType::count);

}  // namespace

std::string_view SearchResultType::name() const noexcept { return kSearchResultTypeNames[index()]; }

std::string SearchResultType::toString() const { return enum_detail::qualifiedName("SearchResultType", name()); }

const std::array<SearchResultType, SearchResultType::count>& SearchResultType::values() {
    return enum_detail::kAllValues<SearchResultType>;
}

std::optional<SearchResultType> SearchResultType::fromName(std::optional<std::string_view> text) {
    return enum_detail::exactly<SearchResultType>(kSearchResultTypeNames, text);
}

std::ostream& operator<<(std::ostream& os, SearchResultType value) { return os << value.toString(); }

}  // namespace quorvane
