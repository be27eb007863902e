#pragma once
// Whether the member is already linked to a practice at each of a list of
// locations, and through which memberships, as the backend answers it.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/location/user_location_model.h"
#include "platform/async/future.h"
#include "platform/time/date_time.h"

namespace platform {
class Vexo;
}

namespace quorvane {

struct ExistingMembershipInfo {
    std::string membershipId;
    std::string roleType = "member";
    bool isCurrent = true;
    bool isPrimary = false;
    std::optional<platform::DateTime> startDate;
    std::optional<std::string> title;

    // Throws for a member of the wrong JSON type.
    static ExistingMembershipInfo fromJson(const nlohmann::ordered_json& json);
};

struct ExistingPracticeInfo {
    std::string practiceId;
    std::string practiceName;
    std::string organizationId;
    std::optional<std::string> addressLine1;
    std::optional<std::string> city;
    std::optional<std::string> state;

    static ExistingPracticeInfo fromJson(const nlohmann::ordered_json& json);
};

struct EnrichedNPILocation {
    UserLocationModel location;
    bool isAlreadyLinked = false;
    std::optional<std::string> matchType;
    std::optional<std::string> matchConfidence;
    std::optional<ExistingPracticeInfo> existingPractice;
    std::optional<ExistingMembershipInfo> existingMembership;
    std::vector<ExistingMembershipInfo> existingMemberships;

    static EnrichedNPILocation asNew(UserLocationModel location);
    static EnrichedNPILocation fromApiResponse(const nlohmann::ordered_json& answer, UserLocationModel location);
    // "Current Practice Owner", "2 positions: Practice Owner, Associate".
    std::optional<std::string> existingRoleDisplay() const;
};

// "practice_owner" → "Practice Owner".
std::string formatRoleType(const std::string& roleType);

class NPILinkStatusService {
public:
    explicit NPILinkStatusService(std::shared_ptr<platform::Vexo> api);
    // One value per location sent, in order; never fails.
    platform::Future<std::vector<EnrichedNPILocation>> checkLinkedStatus(std::vector<UserLocationModel> locations);

    // The answer's entries read against the locations sent: missing ones
    // are new, and an answer with more entries than sent makes them all new.
    static std::vector<EnrichedNPILocation> readAnswer(const nlohmann::ordered_json* answer, int status,
                                                       const std::vector<UserLocationModel>& sent);

private:
    std::shared_ptr<platform::Vexo> api_;
};

}  // namespace quorvane
