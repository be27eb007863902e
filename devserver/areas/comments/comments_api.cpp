#include "devserver/areas/comments/comments_api.h"

#include "devserver/server/access.h"
#include "devserver/areas/postable/demo_posts.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {

using Json = nlohmann::ordered_json;

namespace {

Json commentListOf(std::vector<Json> comments) {
    Json out = Json::array();
    for (auto& c : comments) out.push_back(std::move(c));
    return out;
}

// A whole number of a query parameter in [low, high]; nullopt when absent,
// `bad` set when it is there and not one.
std::optional<std::int64_t> queryWhole(const ApiRequest& request, const char* name, std::int64_t low,
                                       std::int64_t high, bool& bad) {
    auto text = request.queryValue(name);
    if (!text) return std::nullopt;
    try {
        std::size_t used = 0;
        const long long v = std::stoll(*text, &used);
        if (used == text->size() && v >= low && v <= high) return v;
    } catch (const std::exception&) {
    }
    bad = true;
    return std::nullopt;
}

}  // namespace

CommentsApi::CommentsApi(AreaContext& context)
    : comments_(context.store.part<CommentStore>()),
      follows_(context.store.part<FollowStore>()),
      photos_(context.store.part<PhotoStore>()),
      members_(context.store.part<MemberStore>()),
      posts_(context.store.part<PostStore>()),
      clock_(context.clock) {}

// The number of comments each demo post's plan names, by its colleagues; the
// crown case's second comment answers its first, which two members like; the
// root canal's comment is in its space's thread with an image comment
// beside it; one case has many comments, a minute apart, to page through.
void CommentsApi::seed(const SeedOptions&) {
    const char* writers[] = {"marcus-chen", "priya-natarajan", "helen-brooks"};
    const char* texts[] = {"Thanks for sharing this.", "What shade guide did you use?", "Lovely margins."};
    const std::int64_t now = clock_();
    for (const DemoPost& plan : demoPosts()) {
        const std::string postId = demoPostId(plan);
        std::string first;
        for (int i = 0; i < plan.comments; ++i) {
            const std::string id = demoId("comment", plan.name + "#" + std::to_string(i));
            Json c{{"id", id},
                   {"postableId", postId},
                   {"creatorId", seededMemberId(members_, writers[i % 3])},
                   {"commentText", texts[i % 3]},
                   {"commentType", "general"},
                   {"parentId", nullptr},
                   {"spaceId", plan.space.empty() ? Json(nullptr) : Json(demoSpaceId(plan.space))},
                   {"createdAt", utcTimestamp(now - 3600 * plan.ageHours + 600 * (i + 1))}};
            if (i == 0) first = id;
            if (i == 1 && plan.name == "crown-upper-molar") c["parentId"] = first;
            comments_.comments.push_back(std::move(c));
        }
    }
    const std::string crown = demoId("comment", "crown-upper-molar#0");
    for (const char* liker : {"priya-natarajan", "helen-brooks"}) {
        follows_.add({{"id", demoId("comment-like", std::string(liker) + ">" + crown)},
                      {"followerId", seededMemberId(members_, liker)},
                      {"followingId", crown},
                      {"followType", "comment"}});
    }
    // An image comment on the root canal, by Marcus Chen.
    const DemoPost& rootCanal = demoPost("molar-root-canal");
    const std::string imageComment = demoId("comment", "molar-root-canal#image");
    const std::string marcus = seededMemberId(members_, "marcus-chen");
    comments_.comments.push_back(Json{{"id", imageComment},
                                      {"postableId", demoPostId(rootCanal)},
                                      {"creatorId", marcus},
                                      {"commentText", "The access cavity, before shaping."},
                                      {"commentType", "image"},
                                      {"parentId", nullptr},
                                      {"spaceId", nullptr},
                                      {"createdAt", utcTimestamp(now - 3600 * rootCanal.ageHours + 1800)}});
    StoredPhoto photo = drawnSeedPhoto(demoId("photo", "comment-image"), marcus, imageComment, 0, 0.6, 1200, 900,
                                       now - 3600 * rootCanal.ageHours + 1800);
    const std::string photoId = photo.id;
    photos_.photos.set(photoId, std::move(photo));

    const DemoPost& busy = demoPost(kBusyCase);
    for (int i = 0; i < kBusyCaseComments; ++i) {
        comments_.comments.push_back(Json{{"id", demoId("comment", busy.name + "#" + std::to_string(i))},
                                          {"postableId", demoPostId(busy)},
                                          {"creatorId", seededMemberId(members_, writers[i % 3])},
                                          {"commentText", "Comment " + std::to_string(i + 1) + " of the long thread."},
                                          {"commentType", "general"},
                                          {"parentId", nullptr},
                                          {"spaceId", nullptr},
                                          {"createdAt", utcTimestamp(now - 3600 * 24 * 30 + 60 * i)}});
    }
}

void CommentsApi::addRoutes(Router& router) {
    const Access member = Access::member();
    router.addReading("POST", "/comments/batch/counts", member, [this](ApiRequest& r) { return counts(r); });
    router.add("GET", "/comments/by_post/:id", member, [this](ApiRequest& r) { return byPost(r); });
    router.add("GET", "/comments/:id", member, [this](ApiRequest& r) { return one(r); });
    router.add("POST", "/comments", member, [this](ApiRequest& r) { return create(r); });
    router.add("DELETE", "/comments/:id", member, [this](ApiRequest& r) { return remove(r); });
}

bool CommentsApi::visiblePost(const ApiRequest& request, const std::string& postId) const {
    if (posts_.find(postId) == nullptr || posts_.deleted.count(postId)) return false;
    return request.mayRead("post", postId);
}

bool CommentsApi::sharedTo(const std::string& postId, const std::string& spaceId) const {
    const Json* post = posts_.find(postId);
    if (post != nullptr && post->value("spaceId", "") == spaceId) return true;
    auto it = posts_.shares.find(postId);
    if (it == posts_.shares.end()) return false;
    for (const Json& s : it->second)
        if (s.value("spaceId", "") == spaceId) return true;
    return false;
}

// Every known post the member may see gets its count, 0 included.
ApiReply CommentsApi::counts(const ApiRequest& request) const {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    const Json* ids = body->contains("postableIds") ? &(*body)["postableIds"] : nullptr;
    if (ids == nullptr || !ids->is_array() || ids->size() > kMaxIds) {
        return invalidRequest("\"postableIds\" must be a list of at most 500 ids");
    }
    Json data = Json::object();
    for (const Json& id : *ids) {
        if (!id.is_string()) return invalidRequest("\"postableIds\" must be a list of ids");
        if (posts_.find(id.get<std::string>()) == nullptr || !request.mayRead("post", id.get<std::string>())) continue;
        data[id.get<std::string>()] = comments_.countOf(id.get<std::string>());
    }
    return jsonReply(Json{{"data", std::move(data)}});
}

// No query: the newest 200, oldest first. With "offset" (and "limit",
// default 100): that window of the comments counted from the oldest.
ApiReply CommentsApi::byPost(const ApiRequest& request) const {
    const std::string postId = request.param("id");
    if (!visiblePost(request, postId)) return notFound("No such post.");
    bool bad = false;
    const auto offset = queryWhole(request, "offset", 0, 1'000'000'000, bad);
    const auto limit = queryWhole(request, "limit", 1, kMaxLimit, bad);
    if (bad) return invalidRequest("offset must be 0 or more and limit from 1 to 500.");
    std::vector<Json> all = comments_.ofPost(postId);
    std::size_t from = 0;
    std::size_t count = all.size();
    if (offset || limit) {
        from = static_cast<std::size_t>(offset.value_or(0));
        count = static_cast<std::size_t>(limit.value_or(100));
    } else if (all.size() > kNewestPage) {
        from = all.size() - kNewestPage;
    }
    std::vector<Json> window;
    for (std::size_t i = from; i < all.size() && window.size() < count; ++i) window.push_back(std::move(all[i]));
    return jsonReply(commentListOf(std::move(window)));
}

ApiReply CommentsApi::one(const ApiRequest& request) const {
    const Json* c = comments_.find(request.param("id"));
    if (c == nullptr || !visiblePost(request, c->value("postableId", ""))) return notFound("No such comment.");
    return jsonReply(*c);
}

ApiReply CommentsApi::create(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string id = fields.requiredText("id", FieldKind::id);
    const std::string creator = fields.requiredText("creatorId", 200);
    const std::string postId = fields.requiredText("postableId", 200);
    const auto text = fields.text("commentText", 20000);
    const auto type = fields.text("commentType", 50);
    const auto parent = fields.text("parentId", 200);
    const auto space = fields.text("spaceId", 200);
    const auto createdAt = fields.text("createdAt", 64);
    if (!fields.ok()) return fields.refusal();
    if (creator != request.memberId) return forbidden();
    if (!visiblePost(request, postId)) return notFound("No such post.");
    if (parent) {
        const Json* p = comments_.find(*parent);
        if (p == nullptr || p->value("postableId", "") != postId) {
            return invalidField("parentId", "The parent comment is not a comment of this post.");
        }
    }
    if (space && !sharedTo(postId, *space)) return invalidField("spaceId", "The post is not shared to that space.");
    if (comments_.find(id) != nullptr) return errorReply(409, "conflict", "That comment id is taken.");
    if (text && platform::asciiLower(*text).find("patient") != std::string::npos) {
        return possiblePhi("commentText", "This comment may identify a patient. Remove it to post.");
    }
    Json stored{{"id", id},
                {"postableId", postId},
                {"creatorId", creator},
                {"commentText", text ? Json(*text) : Json(nullptr)},
                {"commentType", type.value_or("general")},
                {"parentId", parent ? Json(*parent) : Json(nullptr)},
                {"spaceId", space ? Json(*space) : Json(nullptr)},
                {"createdAt", createdAt && commentMoment(Json{{"createdAt", *createdAt}}) != 0 ? *createdAt
                                                                                               : utcTimestamp(clock_())}};
    comments_.comments.push_back(std::move(stored));
    return jsonReply(Json{{"success", true}});
}

// The author's own comment goes with its likes and photos, all or nothing.
ApiReply CommentsApi::remove(const ApiRequest& request) {
    const std::string id = request.param("id");
    const Json* c = comments_.find(id);
    if (c == nullptr || !visiblePost(request, c->value("postableId", ""))) return notFound("No such comment.");
    if (c->value("creatorId", "") != request.memberId) return forbidden();
    comments_.comments.eraseIf([&](const Json& x) { return x.value("id", "") == id; });
    follows_.removeIf([&](const Json& f) {
        return f.value("followingId", "") == id && f.value("followType", "") == "comment";
    });
    photos_.photos.eraseIf([&](const std::string&, const StoredPhoto& p) { return p.parentId == id; });
    return jsonReply(Json{{"success", true}});
}

}  // namespace quorvane::devserver
