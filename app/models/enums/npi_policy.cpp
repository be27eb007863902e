#include "app/models/enums/npi_policy.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::string_view, NpiPolicy::count> kNames = {"required", "encouraged", "optional", "notAsked"};
static_assert(static_cast<std::size_t>(NpiPolicy::notAsked) + 1 == NpiPolicy::count);

}  // namespace

std::string_view NpiPolicy::name() const noexcept { return kNames[index()]; }
std::string NpiPolicy::toString() const { return enum_detail::qualifiedName("NpiPolicy", name()); }

const std::array<NpiPolicy, NpiPolicy::count>& NpiPolicy::values() {
    static constexpr auto all = enum_detail::allValues<NpiPolicy>();
    return all;
}

std::optional<NpiPolicy> NpiPolicy::fromName(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const auto i = enum_detail::indexOf(kNames, *text);
    if (!i) return std::nullopt;
    return values()[*i];
}

std::ostream& operator<<(std::ostream& os, NpiPolicy value) { return os << value.toString(); }

}  // namespace quorvane
