#pragma once
// The signed-in member's referral network: the members they refer patients
// to and the members who refer patients to them, from GET
// "/users/me/referrals". A backend without a network for the member answers
// 404: the network is then unavailable.
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

#include "app/models/user/user_model.h"
#include "platform/state/future_provider.h"

namespace quorvane {

struct ReferralNetwork {
    std::vector<UserModel> referTo;
    std::vector<UserModel> referredBy;
    bool available = false;
    bool refersTo(const std::string& memberId) const;
    bool operator==(const ReferralNetwork&) const = default;

    // The lists "referTo" and "referredBy" (rows without an id or of the
    // wrong shape left out); a body that is no object is an empty network.
    static ReferralNetwork fromJson(const nlohmann::ordered_json& body);
};

// 404 gives the unavailable network; any other failure is the provider's
// error. Dropped when nothing watches it.
extern const platform::FutureProvider<ReferralNetwork> referralNetworkProvider;

}  // namespace quorvane
