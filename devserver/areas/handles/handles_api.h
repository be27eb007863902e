#pragma once
// The handles area: whether a handle is free, and a member's own handle.
// Handles are shared by spaces and members, so a handle is taken when any
// space or member holds it; a few words are kept for the product itself.
// Availability answers to anyone, signed in or not, as the public profile
// links do, and says `mine` for the signed-in member's own handle. PATCH
// "/users/:id" {"handle"} sets a member's handle, by that member or an
// administrator: 3 to 30 lowercase letters, digits and "_".
// The public links read here too, without a token: whose a handle is, the
// signed-out preview of a member's profile and the case behind a short
// link. Their failures answer {"error": {"code",
// "message"}}.
#include <optional>
#include <map>
#include <string>

#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

// Lower case, trimmed, without leading "@"; empty when it is no handle
// (3 to 30 letters, digits, "_", "." or "-").
std::string normalisedSpaceHandle(std::string text);
bool reservedHandle(const std::string& handle);
// A member's handle: trimmed, lower case, without leading "@"; empty when it
// is not 3 to 30 letters, digits and "_" (no "." or "-").
std::string normalisedMemberHandle(std::string text);
// Who holds the handle: "space:<id>", "member:<id>", or none.
std::optional<std::string> handleHolder(const SpaceStore& spaces, const MemberStore& members, const std::string& handle);

// The handles members held before, each to the member ("member:<id>"),
// which the resolve route answers with the current handle.
struct FormerHandleStore {
    RecordedMap<std::string, std::string> handles;
    void recordChangesIn(UndoLog& undo) { handles.recordChangesIn(undo); }
};

class HandlesApi : public Area {
public:
    explicit HandlesApi(AreaContext& context);
    std::string name() const override { return "handles"; }
    void addRoutes(Router& router) override;
    void seed(const SeedOptions& options) override;

private:
    ApiReply availability(const ApiRequest& request) const;
    ApiReply setMemberHandle(const ApiRequest& request);
    // Who holds it: {"type": "member" or "space", "id", "handle"}; 404 when nobody.
    ApiReply owner(const ApiRequest& request) const;
    // {"type": "user" or "space", "id", "handle", "display_name"}.
    ApiReply resolve(const ApiRequest& request) const;
    ApiReply preview(const ApiRequest& request) const;
    // {"postable_id"} of the published case with that short id.
    ApiReply shortCase(const ApiRequest& request) const;
    const nlohmann::ordered_json* caseByShortId(const std::string& shortId) const;
    const SpaceStore& spaces_;
    MemberStore& members_;
    const PostStore& posts_;
    const FollowStore& follows_;
    FormerHandleStore& formerHandles_;
};

}  // namespace quorvane::devserver
