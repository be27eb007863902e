#include "devserver/areas/referrals/referrals_api.h"

#include "devserver/areas/share_links/share_links_api.h"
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
             }},
            {"referral-list", "QUORVANE_DEVSERVER_REFERRAL_LIST", "on",
             "on|off  GET /users/me/referrals; off answers 404, the network not offered (default on)",
             [](const std::string& value) -> std::string {
                 return value == "on" || value == "off" ? "" : "the referral list is on or off";
             }}};
}

ReferralsApi::ReferralsApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      follows_(context.store.part<FollowStore>()),
      spaces_(context.store.part<SpaceStore>()),
      joins_(context.store.part<ReferralJoinStore>()),
      links_(context.store.part<ReferralLinkStore>()),
      clock_(context.clock) {
    joins_.flagOff = context.settings.value("referral-join", "on") == "off";
    listOff_ = context.settings.value("referral-list", "on") == "off";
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

void ReferralsApi::seed(const SeedOptions&) {
    seedLinks();
    seedJoins();
}

// The demo member refers to Marcus Chen, Priya Natarajan and Grace Liu, and
// is referred to by Grace Liu, Marcus Chen and Helen Brooks.
void ReferralsApi::seedLinks() {
    const std::pair<const char*, const char*> edges[] = {
        {"dana-reyes", "marcus-chen"}, {"dana-reyes", "priya-natarajan"}, {"dana-reyes", "grace-liu"},
        {"grace-liu", "dana-reyes"},   {"marcus-chen", "dana-reyes"},     {"helen-brooks", "dana-reyes"}};
    for (const auto& [from, to] : edges)
        follows_.add({{"id", demoId("follow", std::string(from) + ">" + to + ":referral")},
                      {"followerId", seededMemberId(members_, from)},
                      {"followingId", seededMemberId(members_, to)},
                      {"followType", "referral"}});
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
    // Only the member a link points to hides it; the handler checks that.
    router.add("PUT", "/users/me/referrals/:followId/hidden", Access::member(),
               [this](ApiRequest& r) { return setHidden(r, true); });
    router.add("DELETE", "/users/me/referrals/:followId/hidden", Access::member(),
               [this](ApiRequest& r) { return setHidden(r, false); });
}

Json ReferralsApi::personOf(const std::string& id, const ApiRequest& request) const {
    const auto record = members_.record(id);
    if (!record) return Json();
    const Json shown = visibleRecord(*record, Viewer{request.memberId, members_.isAdmin(request.memberId)}, follows_);
    Json person{{"id", id}};
    for (const char* key : {"firstName", "lastName", "position", "displaySpecialty", "credential", "city", "state", "photo"})
        if (shown.contains(key)) person[key] = shown[key];
    // The job title in words, not the stored code.
    if (person.contains("position") && person["position"].is_string())
        person["position"] = specialtyWords(person["position"].get<std::string>());
    // The form of a practice the colleague owns, when it has one.
    for (const StoredSpace& space : spaces_.spaces)
        if (space.ownerId == id && space.referralFormUrl && *space.referralFormUrl) {
            person["referralFormUrl"] = **space.referralFormUrl;
            break;
        }
    return person;
}

ApiReply ReferralsApi::mine(const ApiRequest& request) const {
    if (listOff_) return notFound("The referral network is not offered.");
    const std::string& me = request.memberId;
    Json referTo = Json::array();
    Json referredBy = Json::array();
    for (const Json& link : follows_.select([](const Json& f) { return f.value("followType", "") == "referral"; })) {
        const std::string id = link.value("id", "");
        const std::string from = link.value("followerId", "");
        const std::string to = link.value("followingId", "");
        if (from == me) {
            if (Json p = personOf(to, request); !p.is_null()) {
                p["followId"] = id;
                referTo.push_back(std::move(p));
            }
        } else if (to == me && !links_.hidden.contains(id)) {
            if (Json p = personOf(from, request); !p.is_null()) {
                p["followId"] = id;
                referredBy.push_back(std::move(p));
            }
        }
    }
    return jsonReply(Json{{"referTo", referTo}, {"referredBy", referredBy}});
}

// Another member's link answers as an unknown one: its existence is the two
// members' own.
ApiReply ReferralsApi::setHidden(const ApiRequest& request, bool hidden) {
    const std::string id = request.param("followId");
    const auto link = follows_.find(id);
    if (!link || link->value("followType", "") != "referral" || link->value("followingId", "") != request.memberId)
        return notFound("No such referral.");
    if (hidden)
        links_.hidden.insert(id);
    else
        links_.hidden.erase(id);
    return jsonReply(Json{{"success", true}, {"hidden", hidden}});
}

}  // namespace quorvane::devserver
