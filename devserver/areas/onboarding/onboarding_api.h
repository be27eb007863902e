#pragma once
// The onboarding area: what the about-you questions need beyond the profile
// save. A member attaches an NPI to their own account (the outcome comes from
// the NPI area's registry records and a few seeded numbers, one per outcome
// the registry can give), reads the colleagues suggested to them, and
// searches the study clubs they can join. Every route acts for the member of
// the token only. Study club ids come from names
// (demoId("organization", "lakeside-study-club")).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/npi/npi_api.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

std::string studyClubId(std::string_view shortName);

// Ten-digit numbers with good check digits whose registry answer is fixed:
// not a dentist, the registry down, the registry refusing for a burst.
inline constexpr const char* kNpiNotDental = "1000000012";
inline constexpr const char* kNpiRegistryUnavailable = "1000000020";
inline constexpr const char* kNpiRegistryRateLimited = "1000000038";

struct StoredStudyClub {
    std::string id;
    std::string name;
    std::string city;
    std::string state;
};

// One NPI attach a member tried, for the burst limit.
struct NpiAttachAttempt {
    std::string memberId;
    std::int64_t at = 0;
};

struct OnboardingStore {
    RecordedList<StoredStudyClub> studyClubs;
    RecordedList<NpiAttachAttempt> npiAttempts;

    void recordChangesIn(UndoLog& undo) {
        studyClubs.recordChangesIn(undo);
        npiAttempts.recordChangesIn(undo);
    }
};

class OnboardingApi : public Area {
public:
    explicit OnboardingApi(AreaContext& context);
    static std::vector<AreaSetting> settings();
    std::string name() const override { return "onboarding"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

    // Attaches a member may try within a minute; the next answers 429.
    static constexpr int kNpiAttachBurst = 5;

private:
    ApiReply attachNpi(const ApiRequest& request);
    ApiReply suggestions(const ApiRequest& request) const;
    ApiReply studyClubs(const ApiRequest& request) const;

    OnboardingStore& store_;
    MemberStore& members_;
    const FollowStore& follows_;
    const NpiStore& registry_;
    Clock clock_;
    bool suggestionsServed_ = true;
};

}  // namespace quorvane::devserver
