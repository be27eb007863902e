#pragma once
// A colleague's e-mail and phone, read only while the two are connected:
// anyone else gets nothing, and no member read is sent for them. Follows
// the connection, so a change of it reads again; dropped with its last
// listener.
#include <optional>
#include <string>

#include "platform/state/provider_types.h"

namespace quorvane {

struct ProfileContact {
    std::optional<std::string> email;
    std::optional<std::string> phone;
    bool operator==(const ProfileContact&) const = default;
};

extern const platform::FutureProviderFamily<ProfileContact, std::string> profileContactProvider;

}  // namespace quorvane
