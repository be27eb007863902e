#include "devserver/areas/roadmap/roadmap_api.h"

#include <algorithm>

#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

struct SeedItem {
    const char* name;
    const char* title;
    const char* kind;
    const char* stage;
    const char* description;
    const char* publicSummary;  // "" for none
    std::vector<const char*> voters;
};

// Voters are seeded members; the demo member's own votes are left to the demo.
const std::vector<SeedItem>& seedItems() {
    static const std::vector<SeedItem> items = {
        {"case-folders", "Folders for your cases", "feature", "now",
         "Group cases into folders of your own and move them between folders.", "",
         {"grace-liu", "marcus-chen", "sam-okafor"}},
        {"offline-drafts", "Drafts that survive a lost connection", "feature", "now",
         "A case you are writing is kept on this computer until it has been sent.",
         "Your unsent cases stay safe when the connection drops.", {"marcus-chen"}},
        {"space-events", "Events in spaces", "feature", "next",
         "Study clubs can plan meetings and members can say they are coming.", "", {"grace-liu", "alex-morgan"}},
        {"shared-annotations", "Annotations colleagues can reply to", "feature", "exploring",
         "Pin a comment to a spot on a photo and let colleagues answer it there.", "", {"sam-okafor"}},
        {"calendar-sync", "Calendar sync for space events", "feature", "exploring",
         "Send the events of your spaces to the calendar you already use.", "", {}},
        {"dark-theme", "Dark theme", "feature", "shipped", "A dark look for evening reading, or all day.", "",
         {"grace-liu", "marcus-chen", "sam-okafor", "alex-morgan"}},
        {"export-card", "Case cards to share", "feature", "shipped",
         "Export a case as one image with its photos and a short summary.", "", {"marcus-chen"}},
        {"slow-upload-retry", "Uploads stall on a slow connection", "known_issue", "now",
         "Large photos can stop at 99 % on a slow network; retrying finishes them.", "", {}},
        {"notification-badge", "The notification count can stay after reading", "known_issue", "shipped",
         "The count now clears as soon as the notifications are opened.", "", {}},
    };
    return items;
}

std::string dayOf(std::int64_t seconds) { return utcTimestamp(seconds).substr(0, 10); }

}  // namespace

std::string demoRoadmapItemId(std::string_view name) { return demoId("roadmap-item", name); }

RoadmapApi::RoadmapApi(AreaContext& context) : store_(context.store), clock_(context.clock) {}

void RoadmapApi::seed(const SeedOptions&) {
    auto& roadmap = store_.part<RoadmapStore>();
    const auto& members = store_.part<MemberStore>();
    const std::int64_t now = clock_();
    std::int64_t order = 10;
    for (const auto& s : seedItems()) {
        const std::string id = demoRoadmapItemId(s.name);
        Json item{{"id", id},
                  {"title", s.title},
                  {"kind", s.kind},
                  {"description", s.description},
                  {"publicSummary", *s.publicSummary ? Json(s.publicSummary) : Json(nullptr)},
                  {"stage", s.stage},
                  {"sortOrder", order}};
        order += 10;
        if (std::string(s.stage) == "shipped") item["shippedAt"] = utcTimestamp(now - 20 * 86400);
        roadmap.items.push_back(std::move(item));
        auto& voters = roadmap.voters.edit(id);
        for (const char* voter : s.voters) voters.insert(seededMemberId(members, voter));
    }
    const std::int64_t day = 86400;
    auto release = [&](std::int64_t daysAgo, const char* headline, std::vector<Json> lines) {
        Json r{{"date", dayOf(now - daysAgo * day)}, {"items", Json::array()}};
        if (*headline) r["headline"] = headline;
        for (auto& line : lines) r["items"].push_back(std::move(line));
        roadmap.releases.push_back(std::move(r));
    };
    auto line = [](const char* summary, std::vector<const char*> platforms) {
        Json l{{"summary", summary}, {"platforms", Json::array()}};
        for (const char* p : platforms) l["platforms"].push_back(p);
        return l;
    };
    release(2, "Case cards", {line("Export a case as one image to share.", {"desktop", "web"}),
                              line("Faster photo previews in the case view.", {"desktop"})});
    // A second release on the same day.
    release(2, "", {line("Fixed the notification count staying after reading.", {"desktop", "ios", "android"})});
    release(12, "Dark theme", {line("A dark theme, chosen in the profile menu.", {"desktop", "web", "ios", "android"})});
    release(38, "", {line("Spaces show their newest cases first.", {"web", "desktop"})});
    release(55, "Sign-in", {line("Sign in with the e-mail address of your invitation.", {})});
}

void RoadmapApi::addRoutes(Router& router) {
    router.add("GET", "/public/roadmap", Access::open(), [this](ApiRequest&) { return items(""); });
    router.add("GET", "/roadmap", Access::member(), [this](ApiRequest& r) { return items(r.memberId); });
    router.add("POST", "/roadmap/:id/vote", Access::member(), [this](ApiRequest& r) { return changeVote(r, true); });
    router.add("DELETE", "/roadmap/:id/vote", Access::member(),
               [this](ApiRequest& r) { return changeVote(r, false); });
    router.add("GET", "/public/changelog", Access::open(), [this](ApiRequest&) {
        return jsonReply(Json{{"changelog", store_.part<RoadmapStore>().releases.items()}});
    });
}

ApiReply RoadmapApi::items(const std::string& viewer) const {
    auto& roadmap = store_.part<RoadmapStore>();
    Json list = Json::array();
    for (Json item : roadmap.items) {
        const auto voters = roadmap.voters.find(item.value("id", ""));
        const bool voted = !viewer.empty() && voters != roadmap.voters.end() && voters->second.count(viewer);
        item["votes"] = voters == roadmap.voters.end() ? 0 : voters->second.size();
        item["viewerVoted"] = voted;
        list.push_back(std::move(item));
    }
    return jsonReply(Json{{"items", std::move(list)}});
}

ApiReply RoadmapApi::changeVote(const ApiRequest& request, bool voting) {
    auto& roadmap = store_.part<RoadmapStore>();
    const std::string id = request.param("id");
    auto item = std::find_if(roadmap.items.begin(), roadmap.items.end(),
                             [&](const Json& i) { return i.value("id", "") == id; });
    if (item == roadmap.items.end()) return notFound("No roadmap item with this id.");
    if (item->value("kind", "") != "feature") return invalidRequest("Known issues take no votes.");
    auto& voters = roadmap.voters.edit(id);
    if (voting)
        voters.insert(request.memberId);
    else
        voters.erase(request.memberId);
    return jsonReply(Json{{"votes", voters.size()}, {"viewerVoted", voting}});
}

}  // namespace quorvane::devserver
