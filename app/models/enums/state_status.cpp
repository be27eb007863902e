#include "app/models/enums/state_status.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::string_view, StateStatus::count> kStateStatusNames = {"idle", "loading", "success", "error"};
static_assert(static_cast<std::size_t>(StateStatus::error) + 1 == StateStatus::count);

}  // namespace

std::string_view StateStatus::name() const noexcept { return kStateStatusNames[index()]; }
std::string StateStatus::toString() const { return enum_detail::qualifiedName("StateStatus", name()); }

const std::array<StateStatus, StateStatus::count>& StateStatus::values() {
    return enum_detail::kAllValues<StateStatus>;
}

std::optional<StateStatus> StateStatus::fromName(std::optional<std::string_view> text) {
    return enum_detail::exactly<StateStatus>(kStateStatusNames, text);
}

std::ostream& operator<<(std::ostream& os, StateStatus value) { return os << value.toString(); }

}  // namespace quorvane
