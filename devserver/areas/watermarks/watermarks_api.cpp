#include "devserver/areas/watermarks/watermarks_api.h"

#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {

using Json = nlohmann::ordered_json;

std::string demoWatermarkId(std::string_view name) { return demoId("watermark", name); }

WatermarksApi::WatermarksApi(AreaContext& context)
    : marks_(context.store.part<WatermarkStore>()), spaces_(context.store.part<SpaceStore>()) {}

void WatermarksApi::seed(const SeedOptions&) {
    // Dana Reyes owns the Implant Study Club; Marcus Chen owns the
    // Endodontics Forum, whose mark its members may already use.
    const std::string club = demoSpaceId("implant-study-club");
    marks_.marks.push_back({demoWatermarkId("implant-study-club"), "Implant Study Club", club, club, false});
    const std::string endo = demoSpaceId("endo-forum");
    marks_.marks.push_back({demoWatermarkId("endo-forum"), "Endodontics Forum", endo, endo, true});
}

std::optional<std::size_t> WatermarksApi::placeOf(const std::string& id) const {
    for (std::size_t i = 0; i < marks_.marks.size(); ++i)
        if (marks_.marks[i].id == id) return i;
    return std::nullopt;
}

void WatermarksApi::addRoleResolvers(AccessGate& gate) {
    gate.addRoleResolver("watermark", [this](std::string_view id, std::string_view memberId)
                                          -> std::optional<std::vector<std::string>> {
        auto place = placeOf(std::string(id));
        if (!place) return std::nullopt;
        const StoredSpace* space = spaces_.find(marks_.marks[*place].spaceId);
        std::vector<std::string> roles;
        if (space != nullptr && spaces_.isManager(*space, std::string(memberId))) roles.emplace_back("manager");
        return roles;
    });
}

Json WatermarksApi::recordOf(const StoredWatermark& m, bool canApprove) const {
    return Json{{"id", m.id},
                {"name", m.name},
                {"spaceId", m.spaceId},
                {"ownerId", m.ownerId},
                {"approvedForMembers", m.approvedForMembers},
                {"canApprove", canApprove}};
}

ApiReply WatermarksApi::catalog(const ApiRequest& request) const {
    Json out = Json::array();
    for (const StoredWatermark& m : marks_.marks) {
        const StoredSpace* space = spaces_.find(m.spaceId);
        if (space == nullptr) continue;
        const bool manages = spaces_.isManager(*space, request.memberId);
        if (manages || (m.approvedForMembers && space->hasMember(request.memberId))) out.push_back(recordOf(m, manages));
    }
    return jsonReply(Json{{"marks", std::move(out)}});
}

ApiReply WatermarksApi::setApproval(const ApiRequest& request) {
    auto place = placeOf(request.param("id"));
    if (!place) return notFound();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto approved = body->find("approved");
    if (approved == body->end() || !approved->is_boolean()) return invalidField("approved", "\"approved\" is true or false");
    marks_.marks.edit(*place).approvedForMembers = approved->get<bool>();
    const StoredWatermark& m = marks_.marks[*place];
    return jsonReply(recordOf(m, true));
}

void WatermarksApi::addRoutes(Router& router) {
    router.add("GET", "/watermarks", Access::member(), [this](ApiRequest& r) { return catalog(r); });
    router.add("PATCH", "/watermarks/:id/approval", Access::roleIn("watermark", "id", {"manager"}).orAdmin(),
               [this](ApiRequest& r) { return setApproval(r); });
}

}  // namespace quorvane::devserver
