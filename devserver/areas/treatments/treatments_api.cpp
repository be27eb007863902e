#include "devserver/areas/treatments/treatments_api.h"

#include "devserver/server/demo_seed.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

bool isText(const Json& object, const char* key) { return object.contains(key) && object[key].is_string(); }

}  // namespace

TreatmentsApi::TreatmentsApi(AreaContext& context)
    : treatments_(context.store.part<TreatmentStore>()) {}

// The catalogue out of code order (the client sorts it), and treatments on
// two of the first demo cases and a few of the others.
void TreatmentsApi::seed(const SeedOptions&) {
    struct Entry {
        const char* key;
        const char* name;
        const char* code;
        const char* tag;
    };
    const Entry entries[] = {
        {"crown", "Ceramic crown", "D2740", "restorative"},
        {"exam", "Focused exam", "D0140", "diagnostic"},
        {"root-canal-molar", "Root canal, molar", "D3330", "endodontics"},
        {"build-up", "Core build-up", "D2950", "restorative"},
        {"implant", "Implant body placement", "D6010", "implants"},
        {"scaling", "Deep cleaning", "D4341", "periodontics"},
    };
    for (const Entry& e : entries) {
        treatments_.catalogue.push_back(
            {{"id", demoId("treatment", e.key)}, {"treatmentName", e.name}, {"code", e.code}, {"tag", e.tag}});
    }
    struct Attached {
        const char* post;
        const char* treatment;
        const char* areas;
    };
    const Attached attached[] = {
        {"crown-upper-molar", "build-up", "[3]"},
        {"crown-upper-molar", "crown", "[3]"},
        {"molar-root-canal", "root-canal-molar", "[14]"},
        {"molar-root-canal", "scaling", "{UL,LL}"},
        {"case-1", "exam", "[8]"},
        {"case-4", "crown", "[12]"},
        {"case-8", "build-up", "[30]"},
        {"case-12", "exam", "[5]"},
        {"case-16", "scaling", "{UR}"},
        {"timeline-case", "root-canal-molar", "[30]"},
        {"timeline-case", "crown", "[30]"},
    };
    for (const Attached& a : attached) {
        treatments_.attached.push_back({{"id", demoId("postable-treatment", std::string(a.post) + ":" + a.treatment)},
                                        {"treatmentId", demoId("treatment", a.treatment)},
                                        {"areas", a.areas},
                                        {"postableId", demoCaseId(a.post)}});
    }
}

void TreatmentsApi::addRoutes(Router& router) {
    router.add("GET", "/treatments", Access::member(), [this](ApiRequest&) {
        Json list = Json::array();
        for (const auto& t : treatments_.catalogue) list.push_back(t);
        return jsonReply(std::move(list));
    });
    router.add("POST", "/postable_treatments", Access::roleIn("post", "postableId", {"owner"}).fromBody(),
               [this](ApiRequest& r) { return create(r); });
    router.addReading("POST", "/postable_treatments/batch", Access::member(), [this](ApiRequest& r) { return batch(r); });
    router.add("GET", "/postable_treatments/by_post_id/:id", Access::readerOf("post", "id"),
               [this](ApiRequest& r) { return ofPost(r); });
    router.add("DELETE", "/postable_treatments/by_post_id/:id", Access::roleIn("post", "id", {"owner"}).orAdmin(),
               [this](ApiRequest& r) { return removeOfPost(r); });
}

Json TreatmentsApi::attachedTo(const std::string& postId) const {
    Json list = Json::array();
    for (const auto& t : treatments_.attached) {
        if (t.value("postableId", "") == postId) list.push_back(t);
    }
    return list;
}

ApiReply TreatmentsApi::create(const ApiRequest& request) {
    ApiReply error;
    std::optional<Json> body = readJsonObject(request, error);
    if (!body) return error;
    if (!isText(*body, "treatmentId") || !isText(*body, "areas") || !isText(*body, "postableId")) {
        return invalidRequest("treatmentId, areas and postableId must be text.");
    }
    const std::string treatmentId = (*body)["treatmentId"];
    bool known = false;
    for (const auto& t : treatments_.catalogue) known = known || t.value("id", "") == treatmentId;
    if (!known) return invalidRequest("No treatment has that id.");
    // The policy has found the post and its owner.
    Json stored{{"id", demoId("postable-treatment", "created-" + std::to_string(treatments_.nextId.edit()++))},
                {"treatmentId", treatmentId},
                {"areas", (*body)["areas"]},
                {"postableId", (*body)["postableId"]}};
    treatments_.attached.push_back(stored);
    return jsonReply(std::move(stored));
}

ApiReply TreatmentsApi::batch(const ApiRequest& request) const {
    ApiReply error;
    std::optional<Json> body = readJsonObject(request, error);
    if (!body) return error;
    const Json* ids = body->contains("postableIds") ? &(*body)["postableIds"] : nullptr;
    if (ids == nullptr || !ids->is_array()) return invalidRequest("postableIds must be a list.");
    if (ids->size() > kMaxBatch) return invalidRequest("At most 500 post ids.");
    Json data = Json::object();
    for (const Json& id : *ids) {
        if (!id.is_string()) return invalidRequest("Every post id must be text.");
        if (!request.mayRead("post", id.get<std::string>())) continue;
        Json list = attachedTo(id.get<std::string>());
        if (!list.empty()) data[id.get<std::string>()] = std::move(list);
    }
    return jsonReply({{"data", std::move(data)}});
}

ApiReply TreatmentsApi::ofPost(const ApiRequest& request) const {
    return jsonReply(attachedTo(request.param("id")));
}

ApiReply TreatmentsApi::removeOfPost(const ApiRequest& request) {
    const std::string id = request.param("id");
    treatments_.attached.eraseIf([&](const Json& t) { return t.value("postableId", "") == id; });
    ApiReply reply;
    reply.status = 204;
    return reply;
}

}  // namespace quorvane::devserver
