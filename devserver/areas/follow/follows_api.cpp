#include "devserver/areas/follow/follows_api.h"

#include "devserver/areas/postable/demo_posts.h"
#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

bool isConnect(const Json& f) { return f.value("followType", "") == "connect"; }

bool between(const Json& f, const std::string& from, const std::string& to, const char* kind) {
    return f.value("followerId", "") == from && f.value("followingId", "") == to && f.value("followType", "") == kind;
}

bool text(const Json& body, const char* key) { return body.contains(key) && body[key].is_string() && !body[key].get<std::string>().empty(); }

Json listOf(std::vector<Json> follows) {
    Json out = Json::array();
    for (auto& f : follows) out.push_back(std::move(f));
    return out;
}

}  // namespace

FollowsApi::FollowsApi(AreaContext& context)
    : follows_(context.store.part<FollowStore>()),
      members_(context.store.part<MemberStore>()),
      posts_(context.store.part<PostStore>()),
      comments_(context.store.part<CommentStore>()) {}

// Who follows whom among the seeded members, and the pending connect
// requests: the demo member has colleagues (follows both ways), a follower,
// and one connect request each way.
void FollowsApi::seed(const SeedOptions&) {
    struct Edge {
        const char* from;
        const char* to;
        const char* kind;
    };
    const Edge edges[] = {
        {"dana-reyes", "marcus-chen", "user"},      {"marcus-chen", "dana-reyes", "user"},
        {"dana-reyes", "priya-natarajan", "user"},  {"priya-natarajan", "dana-reyes", "user"},
        {"helen-brooks", "dana-reyes", "user"},     {"sam-okafor", "marcus-chen", "user"},
        {"sam-okafor", "dana-reyes", "connect"},    {"dana-reyes", "grace-liu", "connect"},
    };
    for (const auto& e : edges) {
        const std::string from = seededMemberId(members_, e.from);
        const std::string to = seededMemberId(members_, e.to);
        follows_.add({{"id", demoId("follow", std::string(e.from) + ">" + e.to + ":" + e.kind)},
                     {"followerId", from},
                     {"followingId", to},
                     {"followType", e.kind}});
    }
    // Likes of the demo posts are follows of kind "post".
    for (const DemoPost& post : demoPosts()) {
        for (const std::string& liker : post.likers) {
            follows_.add({{"id", demoId("like", liker + ">" + post.name)},
                         {"followerId", seededMemberId(members_, liker)},
                         {"followingId", demoPostId(post)},
                         {"followType", "post"}});
        }
    }
}


void FollowsApi::addRoleResolvers(AccessGate& gate) {
    // A follow's target: a post's likes are read as the post is; a member's
    // followers by any member.
    gate.addReadRule("followed", [this](std::string_view id, std::string_view) {
        const std::string target(id);
        if (posts_.find(target) != nullptr || posts_.removedOwners.count(target)) return ReadVerdict::as("post", target);
        // A comment's likes are read as its post.
        if (const Json* comment = comments_.find(target)) return ReadVerdict::as("post", comment->value("postableId", ""));
        return ReadVerdict::allow();
    });
    // Who may clear every follow of a target: a post's owner, a comment's author.
    gate.addRoleResolver("followed", [this](std::string_view id, std::string_view memberId)
                                         -> std::optional<std::vector<std::string>> {
        const std::string target(id);
        std::optional<std::string> owner;
        if (const Json* post = posts_.find(target); post != nullptr && !posts_.deleted.count(target)) {
            owner = post->value("ownerId", "");
        } else if (auto removed = posts_.removedOwners.find(target); removed != posts_.removedOwners.end()) {
            owner = removed->second;
        } else if (const Json* comment = comments_.find(target)) {
            owner = comment->value("creatorId", "");
        }
        if (!owner) return std::nullopt;
        return *owner == memberId ? std::vector<std::string>{"owner"} : std::vector<std::string>{};
    });
}

void FollowsApi::addRoutes(Router& router) {
    router.add("GET", "/follows/:id", Access::member(), [this](ApiRequest& r) { return following(r); });
    router.add("GET", "/follows/by_following_id/:id", Access::readerOf("followed", "id"),
               [this](ApiRequest& r) { return followers(r); });
    router.add("GET", "/follows/connect/:id", Access::memberInPath("id").orAdmin(),
               [this](ApiRequest& r) { return connectRequests(r); });
    router.add("POST", "/follows", Access::member(), [this](ApiRequest& r) { return create(r); });
    router.add("DELETE", "/follows/:id", Access::member(), [this](ApiRequest& r) { return remove(r); });
    router.add("DELETE", "/follows", Access::member(), [this](ApiRequest& r) { return removeDescribed(r); });
    router.add("DELETE", "/follows/by_following_id/:id", Access::roleIn("followed", "id", {"owner"}).orAdmin(),
               [this](ApiRequest& r) { return removeOfFollowed(r); });
    router.add("POST", "/follows/connect/:id/accept", Access::member(), [this](ApiRequest& r) { return accept(r); });
    router.addReading("POST", "/follows/batch/by_following_ids", Access::member(),
               [this](ApiRequest& r) { return followersBatch(r); });
}

void FollowsApi::addGrpc(GrpcServices& services) {
    services.addService(follow_methods::kSpaceService, {
                                                           {"ListFollowing", Access::member()},
                                                           {"ListFollowers", Access::readerOf("followed", "following_id")},
                                                           {"BatchListFollowers", Access::member()},
                                                           {"ListConnectRequests", Access::memberInPath("user_id").orAdmin()},
                                                           {"DeleteFollow", Access::member(), true},
                                                           {"AcceptConnect", Access::member(), true},
                                                       });
}

// Every requested id answers, with an empty list when nothing follows it.
ApiReply FollowsApi::followersBatch(const ApiRequest& request) const {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const auto ids = fields.texts("followingIds", 500);
    const auto kind = fields.text("followType", 100);
    if (!fields.ok()) return fields.refusal();
    if (!ids) return invalidRequest("\"followingIds\" must be a list of at most 500 ids");
    const std::string type = kind.value_or("post");
    const std::string& me = request.memberId;
    const bool admin = members_.isAdmin(me);
    Json data = Json::object();
    for (const std::string& target : *ids) {
        // What the member may not read answers as nothing follows it.
        const bool readable = type == "chat" ? request.mayRead("chat room", target) : request.mayRead("followed", target);
        data[target] = listOf(follows_.select([&](const Json& f) {
            if (!readable || f.value("followingId", "") != target || f.value("followType", "") != type) return false;
            // Pending connect requests are their two members' (and the
            // administrators'), as GET /follows/connect/:id has them.
            if (!followSeenBy(f, me)) return false;
            return type != "connect" || admin || target == me || f.value("followerId", "") == me;
        }));
    }
    return jsonReply(Json{{"data", std::move(data)}});
}

Json FollowsApi::connect(const std::string& a, const std::string& b) {
    Json removed = Json::array();
    for (auto& id : follows_.removeIf([&](const Json& f) {
             return between(f, a, b, "connect") || between(f, b, a, "connect");
         })) {
        removed.push_back(id);
    }
    Json created = Json::array();
    for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        if (!follows_.select([&](const Json& f) { return between(f, from, to, "user"); }).empty()) continue;
        std::string id = demoId("follow", from + ">" + to + ":user:" + std::to_string(follows_.select([](const Json&) { return true; }).size()));
        follows_.add({{"id", id}, {"followerId", from}, {"followingId", to}, {"followType", "user"}});
        created.push_back(id);
    }
    return Json{{"success", true}, {"removedConnectIds", removed}, {"createdFollowIds", created}};
}

// A follow record in a body, made or described by its own follower only.
std::optional<FollowsApi::Described> FollowsApi::described(const ApiRequest& request, ApiReply& error) {
    auto body = readJsonObject(request, error);
    if (!body) return std::nullopt;
    BodyFields fields(*body);
    fields.text("id", FieldKind::id);
    const auto kind = fields.text("followType");
    if (!fields.ok()) {
        error = fields.refusal();
        return std::nullopt;
    }
    if (!text(*body, "followerId") || !text(*body, "followingId")) {
        error = invalidRequest("followerId and followingId are required.");
        return std::nullopt;
    }
    Described d{*body, (*body)["followerId"].get<std::string>(), (*body)["followingId"].get<std::string>(),
                kind.value_or("user")};
    if (d.from != request.memberId) {
        error = forbidden();
        return std::nullopt;
    }
    return d;
}

ApiReply FollowsApi::create(const ApiRequest& request) {
    ApiReply error;
    auto follow = described(request, error);
    if (!follow) return error;
    const Json& body = follow->body;
    const std::string& from = follow->from;
    const std::string& to = follow->to;
    const std::string& kind = follow->kind;
    std::string id = text(body, "id") ? body["id"].get<std::string>() : demoId("follow", from + ">" + to + ":" + kind);
    if (kind == "post") return like(id, from, to, request);
    // A room's admin joins its own room; everyone else is added by a member.
    if (kind == "chat") {
        if (const auto outcome = request.readOutcome("chat admin", to); outcome != AccessOutcome::allowed)
            return accessDenied(outcome);
        if (follows_.select([&](const Json& f) { return between(f, from, to, "chat"); }).empty()) {
            if (follows_.find(id)) return errorReply(409, "conflict", "That follow id is taken.");
            follows_.add({{"id", id}, {"followerId", from}, {"followingId", to}, {"followType", "chat"}});
        }
        return jsonReply(Json{{"success", true}});
    }
    if (kind == "comment") return likeComment(id, from, to, request);
    if (kind == "referral") return addReferral(body, from, to);
    if (kind != "user" && kind != "connect")
        return invalidRequest("followType must be user, connect, chat, post, comment or referral.");
    if (from == to) return invalidRequest("A member cannot follow themselves.");
    if (!members_.contains(to)) return notFound("No such member.");
    if (follows_.find(id)) return errorReply(409, "conflict", "That follow id is taken.");

    if (kind == "user") {
        if (follows_.select([&](const Json& f) { return between(f, from, to, "user"); }).empty()) {
            follows_.add({{"id", id}, {"followerId", from}, {"followingId", to}, {"followType", "user"}});
        }
        return jsonReply(Json{{"success", true}});
    }
    if (!follows_.select([&](const Json& f) { return between(f, from, to, "connect"); }).empty()) {
        return errorReply(302, "already_requested", "A connect request is already pending.");
    }
    // The other member had asked already: the two are connected now.
    if (!follows_.select([&](const Json& f) { return between(f, to, from, "connect"); }).empty()) {
        connect(from, to);
        return jsonReply(Json{{"success", true}, {"autoAccepted", true}});
    }
    follows_.add({{"id", id}, {"followerId", from}, {"followingId", to}, {"followType", "connect"}});
    return jsonReply(Json{{"success", true}, {"autoAccepted", false}});
}

ApiReply FollowsApi::remove(const ApiRequest& request) {
    const std::string id = request.param("id");
    auto follow = follows_.find(id);
    if (!follow) return notFound("No such follow.");
    if (follow->value("followerId", "") != request.memberId && follow->value("followingId", "") != request.memberId) {
        return forbidden();
    }
    follows_.removeIf([&](const Json& f) { return f.value("id", "") == id; });
    return jsonReply(Json{{"success", true}});
}

// A referral link to another member; adding it twice keeps one. A link
// without an id of its own gets a random one, so a link made again after
// its removal is a new one (not hidden as the old one was).
ApiReply FollowsApi::addReferral(const Json& body, const std::string& from, const std::string& to) {
    if (from == to) return invalidRequest("A member cannot refer patients to themselves.");
    if (!members_.contains(to)) return notFound("No such member.");
    if (!follows_.select([&](const Json& f) { return between(f, from, to, "referral"); }).empty())
        return jsonReply(Json{{"success", true}});
    const std::string id = text(body, "id") ? body["id"].get<std::string>() : "follow-" + randomToken(12);
    if (follows_.find(id)) return errorReply(409, "conflict", "That follow id is taken.");
    follows_.add({{"id", id}, {"followerId", from}, {"followingId", to}, {"followType", "referral"}});
    return jsonReply(Json{{"success", true}});
}

// A like of a post the member may see; liking twice keeps one like.
ApiReply FollowsApi::like(const std::string& id, const std::string& from, const std::string& postId,
                          const ApiRequest& request) {
    const Json* post = posts_.find(postId);
    if (post == nullptr || posts_.deleted.count(postId)) return notFound("No such post.");
    if (const auto outcome = request.readOutcome("post", postId); outcome != AccessOutcome::allowed) {
        return accessDenied(outcome);
    }
    if (follows_.select([&](const Json& f) { return between(f, from, postId, "post"); }).empty()) {
        if (follows_.find(id)) return errorReply(409, "conflict", "That follow id is taken.");
        follows_.add({{"id", id}, {"followerId", from}, {"followingId", postId}, {"followType", "post"}});
    }
    return jsonReply(Json{{"success", true}});
}

// A like of a comment on a post the member may see; one per member.
ApiReply FollowsApi::likeComment(const std::string& id, const std::string& from, const std::string& commentId,
                                 const ApiRequest& request) {
    const Json* comment = comments_.find(commentId);
    if (comment == nullptr) return notFound("No such comment.");
    const std::string postId = comment->value("postableId", "");
    if (posts_.find(postId) == nullptr || posts_.deleted.count(postId) || !request.mayRead("post", postId)) {
        return notFound("No such comment.");
    }
    if (follows_.select([&](const Json& f) { return between(f, from, commentId, "comment"); }).empty()) {
        if (follows_.find(id)) return errorReply(409, "conflict", "That follow id is taken.");
        follows_.add({{"id", id}, {"followerId", from}, {"followingId", commentId}, {"followType", "comment"}});
    }
    return jsonReply(Json{{"success", true}});
}

// The record as body: every follow of that kind from its follower to its
// followed id goes, whatever its id.
ApiReply FollowsApi::removeDescribed(const ApiRequest& request) {
    ApiReply error;
    auto follow = described(request, error);
    if (!follow) return error;
    const auto removed =
        follows_.removeIf([&](const Json& f) { return between(f, follow->from, follow->to, follow->kind.c_str()); });
    return jsonReply(Json{{"success", true}, {"deleted", removed.size()}});
}

ApiReply FollowsApi::removeOfFollowed(const ApiRequest& request) {
    const std::string id = request.param("id");
    // A comment's likes are its author's to clear, not an administrator's.
    if (const Json* comment = comments_.find(id); comment != nullptr && comment->value("creatorId", "") != request.memberId) {
        return forbidden();
    }
    const auto removed = follows_.removeIf([&](const Json& f) { return f.value("followingId", "") == id; });
    return jsonReply(Json{{"success", true}, {"deleted", removed.size()}});
}

ApiReply FollowsApi::accept(const ApiRequest& request) {
    const std::string requester = request.param("id");
    const std::string me = request.memberId;
    if (follows_.select([&](const Json& f) { return between(f, requester, me, "connect"); }).empty()) {
        return notFound("No pending connect request from that member.");
    }
    return jsonReply(connect(requester, me));
}

ApiReply FollowsApi::following(const ApiRequest& request) const {
    const std::string id = request.param("id");
    // Likes of posts the reader may not see are left out, and room
    // memberships, which the chat area answers.
    return jsonReply(listOf(follows_.select([&](const Json& f) {
        return !isConnect(f) && f.value("followerId", "") == id &&
               (f.value("followType", "") != "post" || request.mayRead("followed", f.value("followingId", ""))) &&
               f.value("followType", "") != "chat" && followSeenBy(f, request.memberId);
    })));
}

ApiReply FollowsApi::followers(const ApiRequest& request) const {
    const std::string id = request.param("id");
    return jsonReply(listOf(
        follows_.select([&](const Json& f) {
            return !isConnect(f) && f.value("followingId", "") == id &&
                   (f.value("followType", "") != "chat" || request.mayRead("chat room", id)) &&
                   followSeenBy(f, request.memberId);
        })));
}

ApiReply FollowsApi::connectRequests(const ApiRequest& request) const {
    const std::string id = request.param("id");
    return jsonReply(listOf(follows_.select([&](const Json& f) {
        return isConnect(f) && (f.value("followerId", "") == id || f.value("followingId", "") == id);
    })));
}

}  // namespace quorvane::devserver
