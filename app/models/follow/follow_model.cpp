#include "app/models/follow/follow_model.h"

#include <array>
#include <functional>

#include "app/models/enums/enum_text.h"
#include "app/utils/json_fields.h"
#include "platform/base/hash.h"

namespace quorvane {
namespace {

using json_fields::Json;

constexpr std::array<std::string_view, FollowKind::count> kKindNames = {"user", "chat", "post", "connect", "comment", "referral",
                                                   "unknown"};

std::string requiredText(const Json& json, const char* key) {
    const Json* v = json_fields::find(json, key);
    if (v == nullptr) throw json_fields::JsonTypeError(key, "present");
    return json_fields::asText(*v, key);
}

}  // namespace

std::string_view FollowKind::name() const noexcept { return kKindNames[static_cast<std::size_t>(value_)]; }

FollowKind FollowKind::fromJson(std::optional<std::string_view> text) {
    return enum_detail::exactly<FollowKind>(kKindNames, text).value_or(unknown);
}

FollowModel FollowModel::fromJson(const Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("follow", "an object");
    FollowModel f;
    f.id = requiredText(json, "id");
    f.followerId = requiredText(json, "followerId");
    f.followingId = requiredText(json, "followingId");
    const Json* type = json_fields::nonNull(json, "followType");
    f.followType = type && type->is_string() ? FollowKind::fromJson(type->get_ref<const std::string&>())
                                             : FollowKind(FollowKind::unknown);
    return f;
}

Json FollowModel::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["followerId"] = followerId;
    j["followingId"] = followingId;
    j["followType"] = std::string(followType.name());
    return j;
}

std::size_t FollowModel::hashCode() const {
    std::size_t h = std::hash<std::string>{}(id);
    for (std::size_t part : {std::hash<std::string>{}(followerId), std::hash<std::string>{}(followingId),
                             static_cast<std::size_t>(FollowKind::Value(followType))}) {
        h = platform::hashCombine(h, part);
    }
    return h;
}

}  // namespace quorvane
