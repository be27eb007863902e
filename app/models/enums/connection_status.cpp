#include "app/models/enums/connection_status.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::string_view, ConnectionStatus::count> kConnectionStatusNames = {"none", "outgoingPending", "incomingPending", "mutualPending", "connected", "blocked"};
static_assert(static_cast<std::size_t>(ConnectionStatus::blocked) + 1 == ConnectionStatus::count);

}  // namespace

std::string_view ConnectionStatus::name() const noexcept { return kConnectionStatusNames[index()]; }
std::string ConnectionStatus::toString() const { return enum_detail::qualifiedName("ConnectionStatus", name()); }

const std::array<ConnectionStatus, ConnectionStatus::count>& ConnectionStatus::values() {
    return enum_detail::kAllValues<ConnectionStatus>;
}

std::optional<ConnectionStatus> ConnectionStatus::fromName(std::optional<std::string_view> text) {
    return enum_detail::exactly<ConnectionStatus>(kConnectionStatusNames, text);
}

std::ostream& operator<<(std::ostream& os, ConnectionStatus value) { return os << value.toString(); }

}  // namespace quorvane
