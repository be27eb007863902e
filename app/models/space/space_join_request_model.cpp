#include "app/models/space/space_join_request_model.h"

#include "app/models/space/space_json_reads.h"
#include "app/utils/unicode_text.h"

namespace quorvane {

SpaceJoinRequestModel SpaceJoinRequestModel::fromJson(const space_json::Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("join request", "an object");
    const space_json::KeyIndex keys(json);
    SpaceJoinRequestModel r;
    r.id = space_json::requiredText(keys, "id");
    r.userId = space_json::requiredText(keys, "userId");
    r.status = space_json::text(keys, "status").value_or("pending");
    r.message = space_json::text(keys, "message");
    r.createdAt = space_json::lenientTime(keys, "createdAt");
    r.firstName = space_json::text(keys, "firstName");
    r.lastName = space_json::text(keys, "lastName");
    r.displayName = space_json::text(keys, "displayName");
    return r;
}

std::string SpaceJoinRequestModel::requesterName() const {
    if (displayName) {
        if (std::string d = text::trim(*displayName); !d.empty()) return d;
    }
    std::vector<std::string> names;
    for (const auto* part : {&firstName, &lastName}) {
        if (!*part) continue;
        if (std::string t = text::trim(**part); !t.empty()) names.push_back(std::move(t));
    }
    if (names.empty()) return "Unknown user";
    return text::join(names, " ");
}

}  // namespace quorvane
