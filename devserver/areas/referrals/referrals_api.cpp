#include "devserver/areas/referrals/referrals_api.h"

#include "devserver/areas/user/contact_privacy.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/crypto.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"

#include <algorithm>
#include <tuple>

namespace quorvane::devserver {

using Json = nlohmann::ordered_json;

int openVouchesOf(const ReferralJoinStore& store, const std::string& memberId) {
    int open = 0;
    for (const StoredJoin& join : store.joins)
        if (join.status == "pending" && std::find(join.vouchers.begin(), join.vouchers.end(), memberId) != join.vouchers.end())
            ++open;
    return open;
}

std::vector<AreaSetting> ReferralsApi::settings() {
    return {{"referral-join", "QUORVANE_DEVSERVER_REFERRAL_JOIN", "on",
             "on|off  the join-and-vouch service; off answers every call flag_off (default on)",
             [](const std::string& value) -> std::string {
                 return value == "on" || value == "off" ? "" : "the join-and-vouch service is on or off";
             }}};
}

ReferralsApi::ReferralsApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      follows_(context.store.part<FollowStore>()),
      joins_(context.store.part<ReferralJoinStore>()),
      clock_(context.clock) {
    joins_.flagOff = context.settings.value("referral-join", "on") == "off";
    joins_.mailbox = context.mailbox;
}

void ReferralsApi::addGrpc(GrpcServices& services) {
    // The newcomer's calls carry no token: the join token is the proof.
    // Member calls answer the token's member only; the staff's take an
    // administrator.
    services.addService("vorn.v1.ReferralService", {
                                                       {"ResolveJoinLink", Access::open()},
                                                       {"StartJoin", Access::open(), true},
                                                       {"ConfirmSchoolEmail", Access::open(), true},
                                                       {"GetJoinStatus", Access::open()},
                                                       {"RenewVouchLink", Access::open(), true},
                                                       {"GetMyReferral", Access::member(), true},
                                                       {"ListVouchRequests", Access::member()},
                                                       {"OpenVouchRequest", Access::member(), true},
                                                       {"ConfirmVouch", Access::member(), true},
                                                       {"ReportProfile", Access::member(), true},
                                                       {"SetLeaderboardName", Access::member(), true},
                                                       {"GetLeaderboard", Access::member()},
                                                       {"ListStaffItems", Access::admin()},
                                                       {"ResolveStaffItem", Access::admin(), true},
                                                   });
}

// The demo member refers to two colleagues and is referred to by one
// follower; nobody else has a network.
void ReferralsApi::seed(const SeedOptions&) {
    const std::pair<const char*, const char*> edges[] = {
        {"dana-reyes", "marcus-chen"}, {"dana-reyes", "priya-natarajan"}, {"helen-brooks", "dana-reyes"}};
    referrals_.clear();
    for (const auto& [from, to] : edges)
        referrals_.emplace_back(seededMemberId(members_, from), seededMemberId(members_, to));
    seedJoins();
}

// The demo member's standing and a newcomer her code brought, waiting for
// her vouch with a request link; the board's other rows; a report and an
// appeal waiting for the staff.
void ReferralsApi::seedJoins() {
    const std::string demo = seededMemberId(members_, "dana-reyes");
    const std::tuple<const char*, int, int> rows[] = {{"grace-liu", 6, 4}, {"dana-reyes", 4, 3},
                                                      {"marcus-chen", 2, 5}, {"priya-natarajan", 1, 1}};
    for (const auto& [name, invites, cases] : rows)
        joins_.standings.set(seededMemberId(members_, name), LeaderboardStanding{invites, cases});
    joins_.badges.set(demo, {"first_invite", "case_sharer"});
    StoredJoin newcomer;
    newcomer.applicationId = "join-seeded-riley-park";
    newcomer.joinToken = randomToken(16);
    newcomer.requestToken = kSeededVouchRequestToken;
    newcomer.createdAt = clock_();
    newcomer.requestExpiresAt = newcomer.createdAt + kRequestLinkSeconds;
    newcomer.email = "riley.park@clinic.test";
    newcomer.firstName = "Riley";
    newcomer.lastName = "Park";
    newcomer.role = "dentist";
    newcomer.state = "WA";
    newcomer.inviterId = demo;
    joins_.joins.push_back(std::move(newcomer));
    StaffReviewItem report;
    report.id = "staff-report-sam-okafor";
    report.kind = "report";
    report.subjectUserId = seededMemberId(members_, "sam-okafor");
    report.reporterId = seededMemberId(members_, "grace-liu");
    report.detail = "Advertises a course in every comment.";
    report.createdAt = clock_();
    joins_.staffItems.push_back(std::move(report));
    StaffReviewItem appeal;
    appeal.id = "staff-appeal-lena-fischer";
    appeal.kind = "appeal";
    appeal.subjectUserId = seededMemberId(members_, "lena-fischer");
    appeal.detail = "My vouching rights were removed by mistake.";
    appeal.contactEmail = "lena.fischer@quorvane.test";
    appeal.createdAt = clock_();
    joins_.staffItems.push_back(std::move(appeal));
}

void ReferralsApi::addRoutes(Router& router) {
    router.add("GET", "/users/me/referrals", Access::member(), [this](ApiRequest& r) { return mine(r); });
}

Json ReferralsApi::personOf(const std::string& id, const ApiRequest& request) const {
    const auto record = members_.record(id);
    if (!record) return Json();
    const Json shown = visibleRecord(*record, Viewer{request.memberId, members_.isAdmin(request.memberId)}, follows_);
    Json person{{"id", id}};
    for (const char* key : {"firstName", "lastName", "position", "displaySpecialty", "credential", "city", "state", "photo"})
        if (shown.contains(key)) person[key] = shown[key];
    return person;
}

ApiReply ReferralsApi::mine(const ApiRequest& request) const {
    Json referTo = Json::array();
    Json referredBy = Json::array();
    for (const auto& [from, to] : referrals_) {
        if (from == request.memberId)
            if (Json p = personOf(to, request); !p.is_null()) referTo.push_back(std::move(p));
        if (to == request.memberId)
            if (Json p = personOf(from, request); !p.is_null()) referredBy.push_back(std::move(p));
    }
    if (referTo.empty() && referredBy.empty()) return notFound("You have no referral network.");
    return jsonReply(Json{{"referTo", referTo}, {"referredBy", referredBy}});
}

}  // namespace quorvane::devserver
