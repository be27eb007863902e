#include "app/models/enums/npi_policy.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::string_view, NpiPolicy::count> kNpiPolicyNames = {"required", "encouraged", "optional", "notAsked"};
static_assert(static_cast<std::size_t>(NpiPolicy::notAsked) + 1 == NpiPolicy::count);

}  // namespace

std::string_view NpiPolicy::name() const noexcept { return kNpiPolicyNames[index()]; }
std::string NpiPolicy::toString() const { return enum_detail::qualifiedName("NpiPolicy", name()); }

const std::array<NpiPolicy, NpiPolicy::count>& NpiPolicy::values() {
    return enum_detail::kAllValues<NpiPolicy>;
}

std::optional<NpiPolicy> NpiPolicy::fromName(std::optional<std::string_view> text) {
    return enum_detail::exactly<NpiPolicy>(kNpiPolicyNames, text);
}

std::ostream& operator<<(std::ostream& os, NpiPolicy value) { return os << value.toString(); }

}  // namespace quorvane
