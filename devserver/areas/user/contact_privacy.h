#pragma once
// Whose e-mail and phone a member may see. The member's own record and an
// administrator see everything. Anyone else sees another member's e-mail
// addresses only when the two are connected (each follows the other) and
// the member shares contact details with connections
// ("shareContactWithConnections", unset counting as on); the phone also
// needs "sharePhoneWithConnections" (unset counting as on). The street
// address and ZIP code go to nobody else at all.
#include "devserver/areas/follow/follow_store.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace quorvane::devserver {

struct Viewer {
    std::string_view memberId;
    bool isAdmin = false;
};

// Each follows the other (follows of kind "user").
bool areConnected(const FollowStore& follows, std::string_view a, std::string_view b);

// The record with the contact details the viewer may not see left out.
nlohmann::ordered_json visibleRecord(nlohmann::ordered_json record, const Viewer& viewer, const FollowStore& follows);

}  // namespace quorvane::devserver
