#include "devserver/areas/postable/posts_api.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <cctype>

#include "devserver/server/access.h"
#include "devserver/areas/postable/demo_posts.h"
#include "devserver/server/demo_seed.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/areas/realtime/realtime_events.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/store.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

// The seed's moment: posts are an hour apart before it.
constexpr std::int64_t kSeedMoment = 1767614400;  // 2026-01-05T12:00:00Z

bool holds(const Json& post, const std::string& needle) {
    for (const char* key : {"title", "description", "content"}) {
        if (post.contains(key) && post[key].is_string() && platform::asciiLower(post[key].get<std::string>()).find(needle) != std::string::npos)
            return true;
    }
    return false;
}

std::optional<int> whole(const ApiRequest& r, const char* name, int fallback, int low, int high, ApiReply& error) {
    auto v = r.queryValue(name);
    if (!v) return fallback;
    try {
        std::size_t used = 0;
        int n = std::stoi(*v, &used);
        if (used == v->size() && n >= low && n <= high) return n;
    } catch (...) {
    }
    error = invalidRequest(std::string("\"") + name + "\" must be a whole number from " + std::to_string(low) + " to " +
                           std::to_string(high));
    return std::nullopt;
}

Json pageOf(const std::vector<Json>& all, int page, int limit) {
    Json out = Json::array();
    const std::size_t start = static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(limit);
    for (std::size_t i = start; i < all.size() && i < start + static_cast<std::size_t>(limit); ++i) out.push_back(all[i]);
    return out;
}

const char* kDeltaBody =
    "{\"ops\":[{\"insert\":\"Shade matching\"},{\"insert\":\"\\n\",\"attributes\":{\"header\":2}},"
    "{\"insert\":\"Take the photo before isolation, with the shade tab beside the tooth.\\n\"}]}";

}  // namespace

std::string demoCaseId(std::string_view name) { return demoId("case", name); }

std::string seededPostId(int n) { return demoId("case", "seeded-post-" + std::to_string(n)); }

PostsApi::PostsApi(AreaContext& context)
    : store_(context.store),
      posts_(context.store.part<PostStore>()),
      members_(context.store.part<MemberStore>()),
      photos_(context.store.part<PhotoStore>()),
      spaces_(context.store.part<SpaceStore>()),
      follows_(context.store.part<FollowStore>()),
      comments_(context.store.part<CommentStore>()),
      polls_(context.store.part<PollStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)),
      filteredFeedStatus_(context.settings.value("filtered-feed", "on") == "on" ? 0
                                                                                : std::stoi(context.settings.value("filtered-feed"))),
      seedPosts_(std::atoi(context.settings.value("seed-posts", "0").c_str())) {}

// The plan of demo_posts.cpp: cases with one to five drawn photos, articles
// with a delta body or a Markdown description, text posts (one sharing a
// case by reference), a poll in a space and one withdrawn note.
void PostsApi::seed(const SeedOptions&) {
    const char* codes[] = {"D2740", "D3330", "D6010", "D2962", "D2542", "D4341", "D2954", "D3220"};
    int n = 0;
    for (const DemoPost& plan : demoPosts()) {
        const std::string id = demoPostId(plan);
        const std::string owner = seededMemberId(members_, plan.owner);
        const std::int64_t created = kSeedMoment - plan.ageHours * 3600;
        Json post{{"id", id}, {"ownerId", owner}};
        if (!plan.space.empty()) post["spaceId"] = demoSpaceId(plan.space);
        post["createdAt"] = utcTimestamp(created);
        post["published"] = true;
        if (plan.kind == "case") {
            post["postableType"] = "case";
            post["title"] = plan.title;
            post["description"] = "De-identified photos and notes.";
            post["primaryCdtCode"] = plan.primaryCode.empty() ? std::string(codes[n % 8]) : plan.primaryCode;
            post["featured"] = n % 7 == 0;
            if (!plan.shortId.empty()) post["shortId"] = plan.shortId;
        } else if (plan.kind == "article") {
            post["postableType"] = "article";
            post["title"] = plan.title;
            if (plan.body == "none") {
                // Neither rich text nor a description.
            } else if (n % 2 == 0) {
                post["deltaContent"] = kDeltaBody;
                post["description"] = "Shade matching in photos.";
            } else {
                post["description"] = "## Technique\n\n- Isolate\n- Etch\n- Bond";
            }
            if (!plan.shareLink.empty()) post["shareLink"] = plan.shareLink;
            post["editedAt"] = utcTimestamp(created + 600);
        } else if (plan.kind == "text") {
            post["postableType"] = "text";
            post["description"] = plan.name == "ref-share" ? "REF:cases:" + demoCaseId("crown-upper-molar") : plan.title;
            post["status"] = "active";
        } else {
            post["postableType"] = "poll";
            post["title"] = plan.title;
            // The question and its votes live in the polls area.
        }
        for (int i = 0; i < plan.photos; ++i) {
            StoredPhoto p = drawnSeedPhoto(demoId("photo", plan.name + "#" + std::to_string(i)), owner, id, i,
                                           (n * 7 + i) % 10 / 10.0, 320, 240, created);
            p.isPrimary = i == plan.coverPhoto;
            auto tag = [&](const std::vector<std::string>& values, const char* key) {
                if (i < static_cast<int>(values.size()) && !values[i].empty()) p.extra[key] = values[i];
            };
            tag(plan.photoCodes, "cdt_code");
            tag(plan.photoStages, "procedure_stage");
            tag(plan.photoCaptions, "caption");
            const std::string enhancement =
                i < static_cast<int>(plan.photoEnhancement.size()) ? plan.photoEnhancement[i] : "";
            if (enhancement == "pending") {
                // Counts as being enhanced for ten minutes after the start.
                p.createdAt = clock_();
                p.enhanceReadyAt = std::numeric_limits<std::int64_t>::max();
            } else if (enhancement == "missing") {
                p.enhanceReadyAt = 0;
            }
            const std::string photoId = p.id;
            photos_.photos.set(photoId, std::move(p));
        }
        if (!plan.space.empty()) {
            posts_.shares.edit(id).push_back(
                Json{{"spaceId", demoSpaceId(plan.space)}, {"sharedAt", utcTimestamp(created)}, {"sharedBy", owner}});
        }
        if (plan.deleted) posts_.deleted.insert(id);
        posts_.posts.push_back(std::move(post));
        ++n;
    }

    // "seed-posts": public cases with one drawn photo each, by the demo
    // posts' authors in turn, an hour apart below the oldest demo post.
    std::vector<std::string> authors;
    std::int64_t oldest = kSeedMoment;
    for (const DemoPost& plan : demoPosts()) {
        if (std::find(authors.begin(), authors.end(), plan.owner) == authors.end()) authors.push_back(plan.owner);
        oldest = std::min(oldest, kSeedMoment - plan.ageHours * 3600);
    }
    for (int i = 0; i < seedPosts_ && !authors.empty(); ++i) {
        const std::string id = seededPostId(i);
        const std::string owner = seededMemberId(members_, authors[static_cast<std::size_t>(i) % authors.size()]);
        const std::int64_t created = oldest - std::int64_t(i + 1) * 3600;
        Json post{{"id", id},
                  {"ownerId", owner},
                  {"createdAt", utcTimestamp(created)},
                  {"published", true},
                  {"postableType", "case"},
                  {"title", "Seeded case " + std::to_string(i + 1) + " of " + std::to_string(seedPosts_)},
                  {"description", "De-identified photos and notes."},
                  {"primaryCdtCode", std::string(codes[i % 8])},
                  {"featured", false}};
        StoredPhoto p = drawnSeedPhoto(demoId("photo", "seeded-post-" + std::to_string(i) + "#0"), owner, id, 0,
                                       (i * 7) % 10 / 10.0, 320, 240, created);
        p.isPrimary = true;
        const std::string photoId = p.id;
        photos_.photos.set(photoId, std::move(p));
        posts_.posts.push_back(std::move(post));
    }
}

void PostsApi::addRoleResolvers(AccessGate& gate) {
    gate.addRoleResolver("post", [this](std::string_view postId, std::string_view memberId)
                                     -> std::optional<std::vector<std::string>> {
        const auto* post = posts_.find(std::string(postId));
        if (post == nullptr) {
            auto removed = posts_.removedOwners.find(std::string(postId));
            if (removed == posts_.removedOwners.end()) return std::nullopt;
            return removed->second == memberId ? std::vector<std::string>{"owner"} : std::vector<std::string>{};
        }
        if (posts_.deleted.count(std::string(postId))) return std::nullopt;
        if (post->value("ownerId", "") == memberId) return std::vector<std::string>{"owner"};
        return std::vector<std::string>{};
    });
    // Every read of a post or of what hangs off it (photos, treatments,
    // likes, comments) is decided here.
    gate.addReadRule("post", [this](std::string_view postId, std::string_view memberId) {
        const auto* post = posts_.find(std::string(postId));
        if (post == nullptr) {
            // A deleted case's owner may still see what hung off it.
            auto removed = posts_.removedOwners.find(std::string(postId));
            if (removed == posts_.removedOwners.end()) return ReadVerdict::missing();
            return removed->second == memberId ? ReadVerdict::allow() : ReadVerdict::missing();
        }
        return readVerdict(*post, memberId, true);
    });
}

ReadVerdict PostsApi::readVerdict(const Json& post, std::string_view memberId, bool one) const {
    const bool author = post.value("ownerId", "") == memberId;
    auto published = post.find("published");
    if (!author && published != post.end() && published->is_boolean() && !published->get<bool>()) {
        // Read one by one, never listed in a feed.
        const bool reviewer = one && posts_.reviewerOf && posts_.reviewerOf(post.value("id", ""), std::string(memberId));
        if (!reviewer) return ReadVerdict::missing();
        return ReadVerdict::allow();
    }
    if (!spaces_.mayRead(post.value("spaceId", ""), std::string(memberId))) return ReadVerdict::forbid();
    return ReadVerdict::allow();
}

void PostsApi::addRoutes(Router& router) {
    const Access member = Access::member();
    const Access owner = Access::roleIn("post", "id", {"owner"});
    router.add("GET", "/postables", member, [this](ApiRequest& r) { return page(r); });
    router.add("GET", "/postables/feed", member, [this](ApiRequest& r) { return feed(r); });
    router.add("GET", "/postables/space_postables/:sid", member, [this](ApiRequest& r) { return spacePosts(r); });
    const Access reader = Access::readerOf("post", "id");
    router.add("GET", "/postables/:id", reader, [this](ApiRequest& r) { return one(r); });
    router.add("POST", "/postables", member, [this](ApiRequest& r) { return createText(r); });
    router.add("GET", "/postables/:id/spaces", reader, [this](ApiRequest& r) { return sharedSpaces(r); });
    router.add("POST", "/postables/:id/spaces", owner, [this](ApiRequest& r) { return share(r); });
    router.add("DELETE", "/postables/:id/spaces/:sid", owner, [this](ApiRequest& r) { return unshare(r); });
    const Access ownerOrAdmin = owner.orAdmin();
    for (const std::string kind : {"case", "article"}) {
        const std::string base = kind == "case" ? "/cases" : "/articles";
        router.add("POST", base, member, [this, kind](ApiRequest& r) { return createWritten(r, kind); });
        router.add("PATCH", base + "/:id", ownerOrAdmin, [this, kind](ApiRequest& r) { return updateWritten(r, kind); });
        router.add("DELETE", base + "/:id", ownerOrAdmin, [this, kind](ApiRequest& r) { return removeWritten(r, kind); });
    }
}

std::vector<const Json*> PostsApi::visible(const std::string& memberId, bool withPolls) const {
    std::vector<const Json*> out;
    for (const Json& p : posts_.posts) {
        if (posts_.deleted.count(p.value("id", ""))) continue;
        if (!withPolls && p.value("postableType", "") == "poll") continue;
        if (readVerdict(p, memberId).kind != ReadVerdict::Kind::allowed) continue;
        out.push_back(&p);
    }
    std::stable_sort(out.begin(), out.end(), [](const Json* a, const Json* b) {
        return a->value("createdAt", "") > b->value("createdAt", "");
    });
    return out;
}

Json PostsApi::withActivity(const Json& post) const {
    Json out = post;
    const std::string id = post.value("id", "");
    Json likes = Json::array();
    for (auto& f : follows_.select([&](const Json& f) {
             return f.value("followingId", "") == id && f.value("followType", "") == "post";
         })) {
        likes.push_back(std::move(f));
    }
    out["likes"] = std::move(likes);
    out["commentCount"] = comments_.countOf(id);
    return out;
}

Json PostsApi::withPoll(Json post, const std::string& memberId) const {
    if (post.value("postableType", "") != "poll" || !polls_.answerFor) return post;
    if (auto poll = polls_.answerFor(post.value("id", ""), memberId)) post["poll"] = std::move(*poll);
    return post;
}

ApiReply PostsApi::page(const ApiRequest& request) const {
    ApiReply error;
    auto pageNo = whole(request, "page", 1, 1, 100000, error);
    if (!pageNo) return error;
    std::vector<Json> all;
    for (const Json* p : visible(request.memberId, false)) all.push_back(*p);
    const int total = std::max(1, static_cast<int>((all.size() + kPageSize - 1) / kPageSize));
    return jsonReply(Json{{"posts", pageOf(all, *pageNo, kPageSize)}, {"page", *pageNo}, {"totalPages", total}});
}

bool PostsApi::authorNamed(const std::string& ownerId, const std::string& needle) const {
    auto record = members_.record(ownerId);
    if (!record || !record->is_object()) return false;
    std::string name;
    for (const char* key : {"firstName", "lastName"})
        if (auto it = record->find(key); it != record->end() && it->is_string()) name += it->get<std::string>() + " ";
    return platform::asciiLower(name).find(needle) != std::string::npos;
}

ApiReply PostsApi::feed(const ApiRequest& request) const {
    if (filteredFeedStatus_ == 404) return notFound();
    if (filteredFeedStatus_ == 405) return errorReply(405, "method_not_allowed", "This method is not allowed here.");
    ApiReply error;
    auto pageNo = whole(request, "page", 1, 1, 100000, error);
    if (!pageNo) return error;
    auto limit = whole(request, "limit", kPageSize, 1, 100, error);
    if (!limit) return error;
    const std::string filter = request.queryValue("filter").value_or("all");
    if (filter != "all" && filter != "personal" && filter != "favorites" && filter != "following") {
        return invalidRequest("\"filter\" must be all, personal, favorites or following");
    }
    const std::string q = platform::asciiLower(request.queryValue("q").value_or(""));
    const std::string& me = request.memberId;
    std::vector<Json> all;
    for (const Json* p : visible(me, true)) {
        const std::string id = p->value("id", "");
        const std::string owner = p->value("ownerId", "");
        if (filter == "personal" && owner != me) continue;
        if (filter == "favorites" && follows_.select([&](const Json& f) {
                                             return f.value("followerId", "") == me && f.value("followingId", "") == id &&
                                                    f.value("followType", "") == "post";
                                         }).empty()) {
            continue;
        }
        if (filter == "following" && follows_.select([&](const Json& f) {
                                             return f.value("followerId", "") == me && f.value("followingId", "") == owner &&
                                                    f.value("followType", "") == "user";
                                         }).empty()) {
            continue;
        }
        if (!q.empty() && !holds(*p, q) && !authorNamed(owner, q)) continue;
        all.push_back(withPoll(withActivity(*p), me));
    }
    return jsonReply(pageOf(all, *pageNo, *limit));
}

ApiReply PostsApi::spacePosts(const ApiRequest& request) const {
    const std::string sid = request.param("sid");
    const StoredSpace* space = spaces_.find(sid);
    if (space == nullptr) return notFound("No such space.");
    if (!spaces_.mayRead(sid, request.memberId)) return forbidden();
    ApiReply error;
    auto pageNo = whole(request, "page", 1, 1, 100000, error);
    if (!pageNo) return error;
    auto limit = whole(request, "limit", kPageSize, 1, 100, error);
    if (!limit) return error;
    const bool polls = request.queryValue("includePolls").value_or("false") == "true";
    std::vector<Json> all;
    for (const Json* p : visible(request.memberId, polls)) {
        const std::string id = p->value("id", "");
        bool inSpace = p->value("spaceId", "") == sid;
        if (auto it = posts_.shares.find(id); !inSpace && it != posts_.shares.end()) {
            for (const Json& s : it->second) inSpace = inSpace || s.value("spaceId", "") == sid;
        }
        if (inSpace) all.push_back(withPoll(*p, request.memberId));
    }
    return jsonReply(pageOf(all, *pageNo, *limit));
}

ApiReply PostsApi::one(const ApiRequest& request) const {
    const std::string id = request.param("id");
    const Json* post = posts_.find(id);
    if (post == nullptr) return notFound("No such post.");
    if (posts_.deleted.count(id)) return errorReply(410, "gone", "This post was removed.");
    return jsonReply(*post);
}

ApiReply PostsApi::createText(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const auto type = fields.text("postableType");
    const auto text = fields.text("description");
    const auto givenId = fields.text("id", FieldKind::id);
    const auto spaceId = fields.text("spaceId", FieldKind::id);
    const auto published = fields.flag("published");
    const auto owner = fields.text("ownerId", FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    // The author is the acting member: a body naming someone else is refused.
    if (owner && *owner != request.memberId) return forbidden();
    if (type.value_or("text") != "text") return invalidRequest("only text posts are made here");
    if (!text || text->empty()) return invalidRequest("\"description\" must be text");
    std::string id = givenId.value_or("");
    if (id.empty()) id = demoId("text", "created-" + std::to_string(posts_.posts.size()) + "-" + request.memberId);
    if (posts_.find(id) != nullptr) return errorReply(409, "conflict", "That id is taken.");
    Json post{{"id", id}, {"ownerId", request.memberId}, {"postableType", "text"}, {"description", *text}};
    if (spaceId) {
        const StoredSpace* space = spaces_.find(*spaceId);
        if (space == nullptr) return notFound("No such space.");
        if (!space->hasMember(request.memberId)) return forbidden();
        post["spaceId"] = *spaceId;
        posts_.shares.edit(id).push_back(Json{{"spaceId", *spaceId}, {"sharedAt", utcTimestamp(clock_())}, {"sharedBy", request.memberId}});
    }
    post["createdAt"] = utcTimestamp(clock_());
    post["published"] = published.value_or(true);
    post["status"] = "active";
    posts_.posts.insert(0, post);
    if (spaceId) publishPostableCreated(store_, post, {*spaceId});
    return jsonReply(post, 201);
}

Json PostsApi::sharesOf(const std::string& postId) const {
    Json out = Json::array();
    const Json* post = posts_.find(postId);
    auto it = posts_.shares.find(postId);
    if (post == nullptr || it == posts_.shares.end()) return out;
    for (const Json& s : it->second) {
        const std::string sid = s.value("spaceId", "");
        const StoredSpace* space = spaces_.find(sid);
        out.push_back(Json{{"spaceId", sid},
                           {"spaceName", space ? space->name : ""},
                           {"isOrigin", post->value("spaceId", "") == sid},
                           {"isActive", true},
                           {"sharedAt", s.value("sharedAt", "")},
                           {"sharedBy", s.value("sharedBy", "")}});
    }
    return out;
}

ApiReply PostsApi::sharedSpaces(const ApiRequest& request) const {
    const std::string id = request.param("id");
    const Json* post = posts_.find(id);
    if (post == nullptr || posts_.deleted.count(id)) return notFound("No such post.");
    return jsonReply(Json{{"data", sharesOf(id)}});
}

ApiReply PostsApi::share(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    const Json* ids = body->contains("spaceIds") ? &(*body)["spaceIds"] : nullptr;
    if (ids == nullptr || !ids->is_array() || ids->empty()) return invalidRequest("\"spaceIds\" must be a list of ids");
    const std::string id = request.param("id");
    if (posts_.find(id) == nullptr) return notFound("No such post.");
    auto& shares = posts_.shares.edit(id);
    std::vector<std::string> added;
    for (const Json& sid : *ids) {
        if (!sid.is_string()) return invalidRequest("\"spaceIds\" must be a list of ids");
        const StoredSpace* space = spaces_.find(sid.get<std::string>());
        if (space == nullptr) return notFound("No such space.");
        if (!space->hasMember(request.memberId)) return forbidden();
        const bool already = std::any_of(shares.begin(), shares.end(),
                                         [&](const Json& s) { return s.value("spaceId", "") == sid.get<std::string>(); });
        if (!already) {
            shares.push_back(Json{{"spaceId", sid}, {"sharedAt", utcTimestamp(clock_())}, {"sharedBy", request.memberId}});
            added.push_back(sid.get<std::string>());
        }
    }
    publishPostableCreated(store_, *posts_.find(id), added);
    return jsonReply(Json{{"data", sharesOf(id)}});
}

ApiReply PostsApi::unshare(const ApiRequest& request) {
    const std::string id = request.param("id");
    const std::string sid = request.param("sid");
    if (const Json* post = posts_.find(id); post && post->value("spaceId", "") == sid)
        return errorReply(409, "home_space", "A post's home space can't be removed.");
    auto it = posts_.shares.find(id);
    if (it == posts_.shares.end()) return notFound("The post is not shared there.");
    const bool shared = std::any_of(it->second.begin(), it->second.end(),
                                    [&](const Json& s) { return s.value("spaceId", "") == sid; });
    if (!shared) return notFound("The post is not shared there.");
    std::erase_if(posts_.shares.edit(id), [&](const Json& s) { return s.value("spaceId", "") == sid; });
    publishPostableRemoved(store_, id, {sid});
    return jsonReply(Json::object());
}

// ---------------------------------------------------------------------------
// Cases and articles

namespace {

// What a write may set; lists (photos, likes, treatments) live in their own
// areas and never in the post.
bool writableKey(const std::string& key) {
    return key != "id" && key != "ownerId" && key != "createdAt" && key != "postableType" && key != "photos" &&
           key != "images" && key != "likes" && key != "caseTreatments" && key != "commentCount" &&
           key != "isCaseDetailsFetched" && key != "isArticleDetailsFetched";
}

// The fields of a case or an article that have a type of their own: a
// wrong one is refused rather than stored.
std::optional<ApiReply> wrongTypes(const Json& body) {
    BodyFields fields(body);
    for (const char* key : {"id", "ownerId", "spaceId", "primaryCdtCode"}) fields.text(key, FieldKind::id);
    fields.text("title", FieldKind::title);
    for (const char* key : {"description", "deltaContent"}) fields.text(key);
    for (const char* key : {"published", "featured"}) fields.flag(key);
    if (!fields.ok()) return fields.refusal();
    return std::nullopt;
}

// The field of a case's text that may name a patient, if any.
std::optional<std::string> patientField(const Json& body) {
    for (const char* key : {"title", "description"}) {
        if (auto text = bodyText(body, key); text && platform::asciiLower(*text).find("patient") != std::string::npos)
            return std::string(key);
    }
    return std::nullopt;
}

}  // namespace

ApiReply PostsApi::createWritten(const ApiRequest& request, const std::string& kind) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    if (auto refusal = wrongTypes(*body)) return *refusal;
    auto id = bodyText(*body, "id");
    auto title = bodyText(*body, "title");
    if (!id || id->empty() || !title) return invalidRequest("id and title must be text.");
    if (auto owner = bodyText(*body, "ownerId"); owner && *owner != request.memberId) return forbidden();
    if (kind == "case") {
        if (auto field = patientField(*body)) return possiblePhi(*field, "This looks like it may name a patient. Remove it to post.");
    }
    if (posts_.find(*id) != nullptr || posts_.removedOwners.count(*id)) return errorReply(409, "conflict", "That id is taken.");
    Json post{{"id", *id}, {"ownerId", request.memberId}, {"postableType", kind}};
    for (auto it = body->begin(); it != body->end(); ++it) {
        if (writableKey(it.key())) post[it.key()] = it.value();
    }
    if (auto sid = bodyText(*body, "spaceId")) {
        const StoredSpace* space = spaces_.find(*sid);
        if (space == nullptr) return notFound("No such space.");
        if (!space->hasMember(request.memberId)) return forbidden();
        posts_.shares.edit(*id).push_back(Json{{"spaceId", *sid}, {"sharedAt", utcTimestamp(clock_())}, {"sharedBy", request.memberId}});
    } else {
        post.erase("spaceId");
    }
    post["createdAt"] = utcTimestamp(clock_());
    if (kind == "article") post["editedAt"] = post["createdAt"];
    if (!post.contains("published")) post["published"] = true;
    posts_.posts.insert(0, post);
    if (auto sid = bodyText(*body, "spaceId")) publishPostableCreated(store_, post, {*sid});
    return jsonReply(post, 201);
}

ApiReply PostsApi::updateWritten(const ApiRequest& request, const std::string& kind) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    if (auto refusal = wrongTypes(*body)) return *refusal;
    const std::string id = request.param("id");
    std::optional<std::size_t> place;
    for (std::size_t i = 0; i < posts_.posts.size(); ++i) {
        if (posts_.posts[i].value("id", "") == id) place = i;
    }
    const Json* post = place ? &posts_.posts[*place] : nullptr;
    if (post == nullptr || post->value("postableType", "") != kind) return notFound("No such " + kind + ".");
    if (auto owner = bodyText(*body, "ownerId"); owner && *owner != post->value("ownerId", "")) {
        return forbidden("A post keeps its owner.");
    }
    if (kind == "case") {
        if (auto field = patientField(*body)) return possiblePhi(*field, "This looks like it may name a patient. Remove it to post.");
    }
    Json& changed = posts_.posts.edit(*place);
    for (auto it = body->begin(); it != body->end(); ++it) {
        if (writableKey(it.key()) && it.key() != "spaceId") changed[it.key()] = it.value();
    }
    if (kind == "article") changed["editedAt"] = utcTimestamp(clock_());
    return jsonReply(changed);
}

ApiReply PostsApi::removeWritten(const ApiRequest& request, const std::string& kind) {
    const std::string id = request.param("id");
    const Json* post = posts_.find(id);
    if (post == nullptr || post->value("postableType", "") != kind) return notFound("No such " + kind + ".");
    std::vector<std::string> spaces;
    if (auto it = posts_.shares.find(id); it != posts_.shares.end()) {
        for (const Json& s : it->second) spaces.push_back(s.value("spaceId", ""));
    }
    publishPostableRemoved(store_, id, spaces);
    posts_.removedOwners.set(id, post->value("ownerId", ""));
    posts_.posts.eraseIf([&](const Json& p) { return p.value("id", "") == id; });
    posts_.shares.erase(id);
    return jsonReply(Json::object());
}

std::vector<AreaSetting> PostsApi::settings() {
    return {{"filtered-feed", "QUORVANE_DEVSERVER_FILTERED_FEED", "on",
             "on|404|405\n                        GET /postables/feed served, or answered with that status",
             [](const std::string& value) -> std::string {
                 return value == "on" || value == "404" || value == "405" ? "" : "the filtered feed is on, 404 or 405";
             }},
            {"seed-posts", "QUORVANE_DEVSERVER_SEED_POSTS", "0",
             "COUNT\n                        seeds COUNT more cases with a photo each (0 to 5000)",
             [](const std::string& value) -> std::string {
                 const bool digits = !value.empty() && value.size() <= 4 &&
                                     value.find_first_not_of("0123456789") == std::string::npos;
                 return digits && std::atoi(value.c_str()) <= kMaxSeedPosts ? "" : "seed-posts is 0 to 5000";
             }}};
}

}  // namespace quorvane::devserver
