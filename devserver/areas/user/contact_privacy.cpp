#include "devserver/areas/user/contact_privacy.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

// A sharing switch: on unless stored as false.
bool sharing(const Json& record, const char* key) {
    auto it = record.find(key);
    return it == record.end() || !it->is_boolean() || it->get<bool>();
}

bool follows(const FollowStore& store, std::string_view from, std::string_view to) {
    return !store
                .select([&](const Json& f) {
                    return f.value("followType", "") == "user" && f.value("followerId", "") == from &&
                           f.value("followingId", "") == to;
                })
                .empty();
}

}  // namespace

bool areConnected(const FollowStore& store, std::string_view a, std::string_view b) {
    return a != b && follows(store, a, b) && follows(store, b, a);
}

Json visibleRecord(Json record, const Viewer& viewer, const FollowStore& store) {
    const std::string id = record.value("id", "");
    if (viewer.isAdmin || id == viewer.memberId) return record;
    // The home address is the member's own business, colleague or not.
    record.erase("address");
    record.erase("zipcode");
    const bool connected = areConnected(store, viewer.memberId, id);
    const bool contact = connected && sharing(record, "shareContactWithConnections");
    const bool phone = contact && sharing(record, "sharePhoneWithConnections");
    if (!contact) {
        record.erase("email");
        record.erase("secondaryEmail");
    }
    if (!phone) record.erase("phone");
    return record;
}

}  // namespace quorvane::devserver
