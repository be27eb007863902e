#include "devserver/areas/admin_spaces/admin_spaces_api.h"

#include <charconv>
#include <set>

#include "devserver/areas/polls/poll_store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/invites/invite_store.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/clock.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kMaxExtraSpaces = 100000;

int extraValue(const std::string& value) {
    int n = -1;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error != std::errc() || end != value.data() + value.size()) return -1;
    return n;
}

ApiReply refusal(int status, const std::string& sentence) { return jsonReply(Json{{"error", sentence}}, status); }

bool knownAction(const std::string& action) {
    return action == "archive" || action == "toggle_visibility" || action == "change_template" ||
           action == "hard_delete";
}

bool postIn(const Json& post, const std::string& spaceId) { return post.value("spaceId", "") == spaceId; }

}  // namespace

std::vector<AreaSetting> AdminSpacesApi::settings() {
    return {
        {"admin-spaces-extra", "QUORVANE_DEVSERVER_ADMIN_SPACES_EXTRA", "0",
         "N     generated private spaces without members added to the administrators' directory (default 0)",
         [](const std::string& v) {
             const int n = extraValue(v);
             return n < 0 || n > kMaxExtraSpaces ? std::string("the extra spaces are a number from 0 to 100000")
                                                 : std::string();
         }},
    };
}

AdminSpacesApi::AdminSpacesApi(AreaContext& context)
    : audit_(context.store.part<AdminSpacesStore>()),
      spaces_(context.store.part<SpaceStore>()),
      posts_(context.store.part<PostStore>()),
      invites_(context.store.part<InviteStore>()),
      polls_(context.store.part<PollStore>()),
      members_(context.store.part<MemberStore>()),
      clock_(context.clock),
      extraSpaces_(std::max(0, extraValue(context.settings.value("admin-spaces-extra", "0")))) {}

void AdminSpacesApi::seed(const SeedOptions&) {
    // Private and without members: only the directory lists them.
    static const char* const kTemplates[] = {"dental_school", "dso", "private_practice", "study_club", nullptr};
    const std::string owner = demoMemberId("alex-morgan");
    for (int i = 0; i < extraSpaces_; ++i) {
        StoredSpace s;
        s.id = demoSpaceId("admin-extra-" + std::to_string(i));
        s.name = "Generated space " + std::to_string(i + 1);
        s.isPrivate = true;
        s.visibility = "private";
        s.type = i % 5 == 0 ? "dentalSchool" : "public";
        if (const char* t = kTemplates[i % 5]) s.templateId = t;
        s.ownerId = owner;
        s.createdBy = owner;
        s.createdAt = utcTimestamp(clock_() - static_cast<std::int64_t>(i) * 3600);
        s.updatedAt = s.createdAt;
        spaces_.spaces.push_back(std::move(s));
    }
}

Json AdminSpacesApi::recordOf(const StoredSpace& space) const {
    Json owner = nullptr, ownerEmail = nullptr, ownerName = nullptr;
    if (!space.ownerId.empty()) {
        owner = space.ownerId;
        if (auto record = members_.record(space.ownerId)) {
            if ((*record)["email"].is_string()) ownerEmail = (*record)["email"];
            const std::string name = record->value("firstName", "") + " " + record->value("lastName", "");
            if (name != " ") ownerName = name;
        }
    }
    int active = 0;
    for (const auto& m : space.members) active += m.isActive ? 1 : 0;
    Json r;
    r["id"] = space.id;
    r["space_name"] = space.name;
    r["type"] = space.type;
    r["template_id"] = space.templateId ? Json(*space.templateId) : Json(nullptr);
    r["is_private"] = space.isPrivate;
    r["owner_type"] = space.ownerOrganizationId ? "organization" : "user";
    r["owner_user_id"] = owner;
    r["owner_organization_id"] = space.ownerOrganizationId ? Json(*space.ownerOrganizationId) : Json(nullptr);
    r["owner_email"] = ownerEmail;
    r["owner_name"] = ownerName;
    r["member_count"] = active;
    r["created_at"] = space.createdAt.empty() ? Json(nullptr) : Json(space.createdAt);
    r["archived_at"] = space.archivedAt ? Json(*space.archivedAt) : Json(nullptr);
    return r;
}

Json AdminSpacesApi::childRowCounts(const std::string& spaceId) const {
    int posts = 0;
    for (const Json& p : posts_.posts) posts += postIn(p, spaceId) ? 1 : 0;
    int invitations = 0;
    for (const auto& i : invites_.invites) invitations += i.inSpace(spaceId) ? 1 : 0;
    int polls = 0;
    for (const auto& [id, poll] : polls_.polls) polls += poll.spaceId == spaceId ? 1 : 0;
    const StoredSpace* space = spaces_.find(spaceId);
    const int members = space ? static_cast<int>(space->members.size()) : 0;
    return Json{{"postables", posts}, {"members", members}, {"invitations", invitations}, {"polls", polls}};
}

void AdminSpacesApi::hardDelete(const std::string& spaceId) {
    std::set<std::string> gone;
    for (const Json& p : posts_.posts) {
        if (postIn(p, spaceId)) gone.insert(p.value("id", ""));
    }
    posts_.posts.eraseIf([&](const Json& p) { return postIn(p, spaceId); });
    posts_.shares.eraseIf([&](const std::string& postId, const auto&) { return gone.count(postId) > 0; });
    invites_.invites.eraseIf([&](const StoredInvite& i) { return i.inSpace(spaceId); });
    polls_.polls.eraseIf([&](const std::string&, const StoredPoll& p) { return p.spaceId == spaceId; });
    spaces_.joinRequests.eraseIf([&](const StoredJoinRequest& r) { return r.spaceId == spaceId; });
    spaces_.spaces.eraseIf([&](const StoredSpace& s) { return s.id == spaceId; });
}

ApiReply AdminSpacesApi::bulk(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string action = fields.requiredText("action", FieldKind::id);
    const auto ids = fields.texts("space_ids", kMaxBulkIds, FieldKind::id);
    const auto templateId = fields.text("template_id", FieldKind::id);
    const auto isPrivate = fields.flag("is_private");
    const bool dryRun = fields.flag("dry_run").value_or(false);
    if (!fields.ok()) return fields.refusal();
    if (!knownAction(action))
        return refusal(400, "The action must be archive, toggle_visibility, change_template or hard_delete.");
    if (!ids || ids->empty()) return refusal(400, "Name at least one space in space_ids.");
    if (action == "change_template" && !templateId) return refusal(400, "A template change needs a template_id.");
    if (action == "toggle_visibility" && !isPrivate) return refusal(400, "A visibility change needs is_private.");
    if (dryRun && action != "hard_delete") return refusal(400, "Only a permanent delete has a dry run.");

    if (dryRun) {
        Json perSpace = Json::array();
        int total = 0;
        std::vector<std::string> owned;
        for (const auto& id : *ids) {
            const StoredSpace* space = spaces_.find(id);
            if (space == nullptr) continue;
            if (space->ownerOrganizationId) owned.push_back(space->name);
            Json counts = childRowCounts(id);
            for (const auto& [table, n] : counts.items()) total += n.get<int>();
            perSpace.push_back(Json{{"space_id", id}, {"child_row_counts", std::move(counts)}});
        }
        Json preflight;
        preflight["can_proceed"] = owned.empty();
        preflight["per_space"] = std::move(perSpace);
        preflight["total_child_rows"] = total;
        if (owned.empty()) {
            preflight["reason_if_blocked"] = nullptr;
        } else {
            std::string names;
            for (const auto& n : owned) names += (names.empty() ? "" : ", ") + n;
            preflight["reason_if_blocked"] = "An organization owns " + names + ". Unlink the organization first, then retry.";
        }
        return jsonReply(Json{{"destructive", true}, {"preflight", std::move(preflight)}});
    }

    if (action == "hard_delete") {
        Json blocking = Json::array();
        for (const auto& id : *ids) {
            const StoredSpace* space = spaces_.find(id);
            if (space == nullptr || !space->ownerOrganizationId) continue;
            const StoredOrganization* org = spaces_.organization(*space->ownerOrganizationId);
            blocking.push_back(Json{{"space_id", id},
                                    {"organization_id", *space->ownerOrganizationId},
                                    {"organization_name", org ? Json(org->name) : Json(nullptr)}});
        }
        if (!blocking.empty()) {
            return jsonReply(Json{{"error", "Organizations own some of these spaces. Unlink them first, then retry."},
                                  {"blocking_organizations", std::move(blocking)}},
                             400);
        }
    }

    Json affected = Json::array(), failed = Json::array(), auditIds = Json::array();
    const std::string now = utcTimestamp(clock_());
    for (const auto& id : *ids) {
        const auto place = spaces_.placeOf(id);
        if (!place) {
            failed.push_back(Json{{"id", id}, {"error", "No such space."}});
            continue;
        }
        if (action == "hard_delete") {
            hardDelete(id);
        } else {
            StoredSpace& s = spaces_.spaces.edit(*place);
            if (action == "archive") s.archivedAt = now;
            if (action == "toggle_visibility") s.isPrivate = *isPrivate;
            if (action == "change_template") s.templateId = *templateId;
            s.updatedAt = now;
        }
        affected.push_back(id);
        const int n = audit_.nextAudit.edit()++;
        auditIds.push_back(demoId("admin-space-audit", std::to_string(n)));
    }
    return jsonReply(Json{{"affected_ids", std::move(affected)}, {"failed", std::move(failed)},
                          {"audit_log_ids", std::move(auditIds)}});
}

void AdminSpacesApi::addRoutes(Router& router) {
    router.add("GET", "/admin/spaces", Access::admin(), [this](ApiRequest&) {
        Json data = Json::array();
        for (const StoredSpace& s : spaces_.spaces) data.push_back(recordOf(s));
        return jsonReply(Json{{"data", std::move(data)}});
    });
    router.add("POST", "/admin/spaces/bulk", Access::admin(), [this](ApiRequest& r) { return bulk(r); });
}

}  // namespace quorvane::devserver
