#include "devserver/areas/handles/handles_api.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "devserver/areas/postable/posts_api.h"
#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

// The failures of the public link routes: {"error": {"code", "message"}}.
ApiReply publicLinkError(int status, const char* code, const char* message) {
    return jsonReply(Json{{"error", {{"code", code}, {"message", message}}}}, status);
}

std::string recordText(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string memberDisplayName(const Json& record) {
    std::string first = recordText(record, "preferredFirstName");
    if (first.empty()) first = recordText(record, "firstName");
    const std::string last = recordText(record, "lastName");
    return first.empty() ? last : last.empty() ? first : first + " " + last;
}

// A short link's id: 3 to 16 letters and digits.
bool wellFormedShortId(const std::string& id) {
    if (id.size() < 3 || id.size() > 16) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Kept for the product's own pages.
constexpr std::array<std::string_view, 10> kKeptHandles = {"about", "admin", "api", "discover", "help",
                                                          "login", "quorvane", "settings", "support", "www"};

}  // namespace

std::string normalisedSpaceHandle(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    while (!text.empty() && text.front() == '@') text.erase(0, 1);
    if (text.size() < 3 || text.size() > 30) return "";
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) return "";
    }
    return text;
}

std::string normalisedMemberHandle(std::string text) {
    std::string handle = normalisedSpaceHandle(std::move(text));
    if (handle.find_first_of(".-") != std::string::npos) return "";
    return handle;
}

bool reservedHandle(const std::string& handle) {
    return std::find(kKeptHandles.begin(), kKeptHandles.end(), handle) != kKeptHandles.end();
}

std::optional<std::string> handleHolder(const SpaceStore& spaces, const MemberStore& members, const std::string& handle) {
    for (const StoredSpace& s : spaces.spaces) {
        if (s.handle && *s.handle == handle) return "space:" + s.id;
    }
    for (const Json& record : members.records()) {
        const auto it = record.find("handle");
        if (it != record.end() && it->is_string() && it->get<std::string>() == handle) {
            return "member:" + record.value("id", std::string());
        }
    }
    return std::nullopt;
}

HandlesApi::HandlesApi(AreaContext& context)
    : spaces_(context.store.part<SpaceStore>()),
      members_(context.store.part<MemberStore>()),
      posts_(context.store.part<PostStore>()),
      follows_(context.store.part<FollowStore>()),
      formerHandles_(context.store.part<FormerHandleStore>()) {}

void HandlesApi::seed(const SeedOptions&) {
    // Grace Liu went by another handle before; links to it still reach her.
    formerHandles_.handles.set("harbor_grace", "member:" + seededMemberId(members_, "grace-liu"));
}

void HandlesApi::addRoutes(Router& router) {
    router.add("GET", "/public/handles/:handle/availability", Access::optionalMember(),
               [this](ApiRequest& r) { return availability(r); });
    router.add("PATCH", "/users/:id", Access::memberInPath("id").orAdmin(),
               [this](ApiRequest& r) { return setMemberHandle(r); });
    router.add("GET", "/public/handles/:handle", Access::open(), [this](ApiRequest& r) { return owner(r); });
    router.add("GET", "/public/handles/:handle/resolve", Access::open(), [this](ApiRequest& r) { return resolve(r); });
    router.add("GET", "/public/handles/:handle/preview", Access::open(), [this](ApiRequest& r) { return preview(r); });
    router.add("GET", "/public/c/:shortId", Access::open(), [this](ApiRequest& r) { return shortCase(r); });
}

ApiReply HandlesApi::resolve(const ApiRequest& request) const {
    const std::string handle = normalisedSpaceHandle(request.param("handle"));
    if (handle.empty()) return publicLinkError(400, "handle_malformed", "That is not a handle.");
    auto holder = handleHolder(spaces_, members_, handle);
    std::string current = handle;
    if (!holder) {
        // A handle given up: its member, under the handle held now.
        const auto former = formerHandles_.handles.find(handle);
        if (former != formerHandles_.handles.end()) {
            const auto record = members_.record(former->second.substr(former->second.find(':') + 1));
            if (record && !recordText(*record, "handle").empty()) {
                holder = former->second;
                current = recordText(*record, "handle");
            }
        }
    }
    if (!holder) return publicLinkError(404, "not_found", "No such handle.");
    const auto colon = holder->find(':');
    const std::string id = holder->substr(colon + 1);
    Json out{{"type", holder->substr(0, colon) == "space" ? "space" : "user"}, {"id", id}, {"handle", current}};
    if (holder->substr(0, colon) == "space") {
        for (const StoredSpace& space : spaces_.spaces) {
            if (space.id == id) out["display_name"] = space.name;
        }
    } else if (auto record = members_.record(id)) {
        out["display_name"] = memberDisplayName(*record);
    }
    return jsonReply(out);
}

// Only what the member's public profile shows: no e-mail, phone or address.
ApiReply HandlesApi::preview(const ApiRequest& request) const {
    const std::string handle = normalisedSpaceHandle(request.param("handle"));
    if (handle.empty()) return publicLinkError(400, "handle_malformed", "That is not a handle.");
    const auto holder = handleHolder(spaces_, members_, handle);
    if (!holder || holder->rfind("member:", 0) != 0) return publicLinkError(404, "not_found", "No such profile.");
    const std::string id = holder->substr(7);
    const auto record = members_.record(id);
    if (!record) return publicLinkError(404, "not_found", "No such profile.");
    Json out{{"user_id", id}, {"handle", handle}, {"display_name", memberDisplayName(*record)}};
    const std::pair<const char*, const char*> texts[] = {
        {"credential", "credentials"},   {"position", "position"},          {"city", "city"},
        {"state", "state"},              {"bio", "bio"},                    {"dentalSchool", "dental_school"},
        {"residencyProgram", "residency_program"},
        {"additionalResidencyProgram", "additional_residency_program"},
    };
    for (const auto& [from, to] : texts) {
        const std::string value = recordText(*record, from);
        if (!value.empty()) out[to] = value;
    }
    const std::pair<const char*, const char*> years[] = {
        {"graduationYear", "graduation_year"},
        {"residencyGraduationYear", "residency_graduation_year"},
        {"additionalResidencyGraduationYear", "additional_residency_graduation_year"},
    };
    for (const auto& [from, to] : years) {
        const auto it = record->find(from);
        if (it != record->end() && it->is_number_integer()) out[to] = *it;
    }
    const std::string practice = recordText(*record, "practiceName");
    out["organizations"] = practice.empty() ? Json::array() : Json::array({Json{{"name", practice}, {"role", "Owner"}}});
    const auto counted = [this](const char* side, const std::string& member) {
        return follows_.select([&](const Json& f) { return f.value("followType", "") == "user" && f.value(side, "") == member; })
            .size();
    };
    out["follower_count"] = counted("followingId", id);
    out["following_count"] = counted("followerId", id);
    std::size_t cases = 0;
    for (const Json& post : posts_.posts) {
        if (post.value("ownerId", "") == id && post.value("postableType", "") == "case" && post.value("published", false) &&
            !posts_.deleted.contains(post.value("id", "")))
            ++cases;
    }
    out["published_case_count"] = cases;
    const auto licensed = record->find("isLicensedDentist");
    out["licensed_dentist"] = licensed != record->end() && licensed->is_boolean() && licensed->get<bool>();
    return jsonReply(out);
}

const Json* HandlesApi::caseByShortId(const std::string& shortId) const {
    for (const Json& post : posts_.posts) {
        if (post.value("shortId", "") != shortId || post.value("postableType", "") != "case") continue;
        if (!post.value("published", false) || posts_.deleted.contains(post.value("id", ""))) return nullptr;
        return &post;
    }
    return nullptr;
}

ApiReply HandlesApi::shortCase(const ApiRequest& request) const {
    const std::string shortId = request.param("shortId");
    if (!wellFormedShortId(shortId)) return publicLinkError(400, "short_id_malformed", "That is not a case link.");
    const Json* post = caseByShortId(shortId);
    if (!post) return publicLinkError(404, "not_found", "No case has that link.");
    return jsonReply(Json{{"postable_id", post->value("id", "")}});
}

ApiReply HandlesApi::owner(const ApiRequest& request) const {
    const std::string handle = normalisedSpaceHandle(request.param("handle"));
    if (handle.empty()) return notFound("No such handle.");
    const auto holder = handleHolder(spaces_, members_, handle);
    if (!holder) return notFound("No such handle.");
    const auto colon = holder->find(':');
    return jsonReply(Json{{"type", holder->substr(0, colon)}, {"id", holder->substr(colon + 1)}, {"handle", handle}});
}

ApiReply HandlesApi::availability(const ApiRequest& request) const {
    const std::string handle = normalisedSpaceHandle(request.param("handle"));
    if (handle.empty()) return invalidField("handle", "\"handle\" must be 3 to 30 letters, digits, \".\", \"_\" or \"-\"");
    const std::string spaceId = request.queryValue("space_id").value_or("");
    const auto holder = handleHolder(spaces_, members_, handle);
    if (holder && !spaceId.empty() && *holder == "space:" + spaceId) return jsonReply(Json{{"available", true}, {"mine", true}});
    if (holder && !request.memberId.empty() && *holder == "member:" + request.memberId)
        return jsonReply(Json{{"available", true}, {"mine", true}});
    if (reservedHandle(handle)) return jsonReply(Json{{"available", false}, {"code", "handle_reserved"}});
    return jsonReply(Json{{"available", !holder.has_value()}});
}

}  // namespace quorvane::devserver

namespace quorvane::devserver {

ApiReply HandlesApi::setMemberHandle(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    const auto it = body->find("handle");
    if (it == body->end() || !it->is_string()) return invalidField("handle", "\"handle\" must be text");
    const std::string handle = normalisedMemberHandle(it->get<std::string>());
    if (handle.empty()) return invalidField("handle", "\"handle\" must be 3 to 30 lowercase letters, digits or \"_\"");
    if (reservedHandle(handle))
        return jsonReply(Json{{"error", "That handle is reserved."}, {"code", "handle_reserved"}}, 400);
    const std::string id = request.param("id");
    const auto holder = handleHolder(spaces_, members_, handle);
    if (holder && *holder != "member:" + id)
        return jsonReply(Json{{"error", "That handle is already taken."}, {"code", "handle_taken"}}, 409);
    const auto before = members_.record(id);
    if (!before) return notFound("No member with that id.");
    const std::string previous = recordText(*before, "handle");
    members_.update(id, [&](Json& record) { record["handle"] = handle; });
    // The handle given up still leads to the member until someone takes it.
    if (!previous.empty() && previous != handle) formerHandles_.handles.set(previous, "member:" + id);
    formerHandles_.handles.erase(handle);
    return jsonReply(Json{{"handle", handle}});
}

}  // namespace quorvane::devserver
