#include "app/models/enums/state_status.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::string_view, StateStatus::count> kNames = {"idle", "loading", "success", "error"};
static_assert(static_cast<std::size_t>(StateStatus::error) + 1 == StateStatus::count);

}  // namespace

std::string_view StateStatus::name() const noexcept { return kNames[index()]; }
std::string StateStatus::toString() const { return enum_detail::qualifiedName("StateStatus", name()); }

const std::array<StateStatus, StateStatus::count>& StateStatus::values() {
    static constexpr auto all = enum_detail::allValues<StateStatus>();
    return all;
}

std::optional<StateStatus> StateStatus::fromName(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const auto i = enum_detail::indexOf(kNames, *text);
    if (!i) return std::nullopt;
    return values()[*i];
}

std::ostream& operator<<(std::ostream& os, StateStatus value) { return os << value.toString(); }

}  // namespace quorvane
