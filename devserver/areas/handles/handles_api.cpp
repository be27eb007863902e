#include "devserver/areas/handles/handles_api.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "devserver/server/access.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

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
    : spaces_(context.store.part<SpaceStore>()), members_(context.store.part<MemberStore>()) {}

void HandlesApi::addRoutes(Router& router) {
    router.add("GET", "/public/handles/:handle/availability", Access::optionalMember(),
               [this](ApiRequest& r) { return availability(r); });
    router.add("PATCH", "/users/:id", Access::memberInPath("id").orAdmin(),
               [this](ApiRequest& r) { return setMemberHandle(r); });
    router.add("GET", "/public/handles/:handle", Access::open(), [this](ApiRequest& r) { return owner(r); });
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
    if (!members_.update(id, [&](Json& record) { record["handle"] = handle; })) return notFound("No member with that id.");
    return jsonReply(Json{{"handle", handle}});
}

}  // namespace quorvane::devserver
