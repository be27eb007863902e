#include "devserver/photos_api.h"

#include "devserver/store.h"

#include <set>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

bool knownTiers(const std::string& text) {
    static const std::set<std::string> tiers = {"thumb", "medium", "original"};
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (tiers.count(text.substr(start, end - start)) == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

PhotosApi::PhotosApi(AreaContext& context) : members_(context.store.part<MemberStore>()) {}

void PhotosApi::addRoutes(Router& router) {
    router.add("POST", "/photos/batch/by_parents", Access::member(), [this](ApiRequest& r) { return byParents(r); });
    router.add("GET", "/photos/parent/:id/last", Access::member(), [this](ApiRequest& r) { return lastOfParent(r); });
}

ApiReply PhotosApi::byParents(const ApiRequest& request) const {
    if (auto tiers = request.queryValue("tiers"); tiers && !knownTiers(*tiers)) {
        return invalidRequest("tiers must name thumb, medium or original.");
    }
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto ids = body->find("parentIds");
    if (ids == body->end() || !ids->is_array()) return invalidRequest("parentIds must be a list of ids.");
    if (ids->size() > kMaxParentIds) return invalidRequest("At most 500 parentIds at a time.");
    for (const auto& id : *ids) {
        if (!id.is_string()) return invalidRequest("parentIds must be a list of ids.");
    }
    Json data = Json::object();
    for (const auto& id : *ids) {
        auto record = members_.record(id.get_ref<const std::string&>());
        if (!record) continue;
        auto photo = record->find("photo");
        if (photo != record->end() && photo->is_object()) data[id.get<std::string>()] = Json::array({*photo});
    }
    return jsonReply({{"data", data}});
}

ApiReply PhotosApi::lastOfParent(const ApiRequest& request) const {
    auto record = members_.record(request.param("id"));
    if (!record) return notFound("No photos for this owner.");
    auto photo = record->find("photo");
    if (photo == record->end() || !photo->is_object()) return notFound("No photos for this owner.");
    return jsonReply(*photo);
}

}  // namespace quorvane::devserver
