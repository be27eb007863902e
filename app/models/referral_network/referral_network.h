#pragma once
// The signed-in member's private referral network: the colleagues the
// member refers patients to and the colleagues who refer patients to the
// member, as GET "/users/me/referrals" answers them. Only the two members
// of a link see it.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quorvane {

struct ReferralPerson {
    std::string id;
    // The follow record behind the link; needed to hide it.
    std::optional<std::string> followId;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> position;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> referralFormUrl;

    bool operator==(const ReferralPerson&) const = default;

    // The trimmed names joined with a blank; "Colleague" when there are none.
    std::string displayName() const;
    // The position and the place ("city, state") joined with " · ", empty
    // parts dropped; empty when there is nothing to say.
    std::string subtitle() const;

    // Throws std::invalid_argument when "id" is not a string.
    static ReferralPerson fromJson(const nlohmann::ordered_json& json);
};

struct ReferralNetwork {
    std::vector<ReferralPerson> referTo;
    std::vector<ReferralPerson> referredBy;
    // False only when the backend does not offer the network (its 404).
    bool enabled = true;

    bool operator==(const ReferralNetwork&) const = default;

    bool refersTo(const std::string& memberId) const;
    // The first person with that id, "referTo" before "referredBy".
    const ReferralPerson* person(const std::string& memberId) const;

    // Missing or null lists are empty; an element that is not an object, or
    // whose "id" is not a string, fails the whole read (std::invalid_argument).
    static ReferralNetwork fromJson(const nlohmann::ordered_json& json);
    static ReferralNetwork notOffered();
};

}  // namespace quorvane
