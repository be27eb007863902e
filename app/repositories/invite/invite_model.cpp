#include "app/repositories/invite/invite_model.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "app/utils/date_utils.h"
#include "platform/base/hash.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// A member of an enumeration with its wire value (also its member name) and
// its label.
template <typename Member>
struct InviteEnumRow {
    Member member;
    std::string_view name;
    std::string_view label;
};
using InviteStatusRow = InviteEnumRow<InviteStatus>;
using InviteContextRow = InviteEnumRow<InviteContextType>;

constexpr std::array<InviteStatusRow, 5> kInviteStatusRows{{
    {InviteStatus::pending, "pending", "Pending"},
    {InviteStatus::accepted, "accepted", "Accepted"},
    {InviteStatus::declined, "declined", "Declined"},
    {InviteStatus::expired, "expired", "Expired"},
    {InviteStatus::cancelled, "cancelled", "Cancelled"},
}};

constexpr std::array<InviteContextRow, 6> kInviteContextRows{{
    {InviteContextType::organization, "organization", "Organization"},
    {InviteContextType::space, "space", "Space"},
    {InviteContextType::practice, "practice", "Practice"},
    {InviteContextType::waitlist, "waitlist", "Waitlist"},
    {InviteContextType::event, "event", "Event"},
    {InviteContextType::application, "application", "Application"},
}};

[[noreturn]] void inviteWrongType(const char* key, const char* wanted) {
    throw std::invalid_argument(std::string("invite field \"") + key + "\" is not " + wanted);
}

const Json* invitePresent(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<std::string> inviteText(const Json& j, const char* key) {
    const Json* v = invitePresent(j, key);
    if (v == nullptr) return std::nullopt;
    if (!v->is_string()) inviteWrongType(key, "text");
    return v->get<std::string>();
}

std::optional<bool> inviteFlag(const Json& j, const char* key) {
    const Json* v = invitePresent(j, key);
    if (v == nullptr) return std::nullopt;
    if (!v->is_boolean()) inviteWrongType(key, "a boolean");
    return v->get<bool>();
}

std::optional<platform::DateTime> inviteTime(const Json& j, const char* key) {
    auto text = inviteText(j, key);
    if (!text) return std::nullopt;
    auto time = platform::DateTime::parse(*text);
    if (!time) throw std::invalid_argument(std::string("invite field \"") + key + "\" is not a date-time");
    return time;
}

template <typename Rows>
std::string inviteSupported(const Rows& rows) {
    std::string out;
    for (const auto& row : rows) {
        if (!out.empty()) out += ", ";
        out += row.name;
    }
    return out;
}

Json inviteTextJson(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json inviteFlagJson(const std::optional<bool>& v) { return v ? Json(*v) : Json(nullptr); }
Json inviteTimeJson(const std::optional<platform::DateTime>& v) { return v ? Json(v->toIso8601()) : Json(nullptr); }

std::string inviteOrNull(const std::optional<std::string>& v) { return v ? *v : std::string("null"); }

std::size_t inviteHashOf(const platform::DateTime& t) { return std::hash<std::int64_t>{}(t.microsecondsSinceEpoch()); }

std::size_t inviteHashOf(const Json& j) { return std::hash<std::string>{}(j.dump()); }

std::size_t inviteHashOf(InviteContextType t) { return static_cast<std::size_t>(t); }

template <typename T>
std::size_t inviteHashOf(const T& v) {
    return std::hash<T>{}(v);
}

template <typename T>
std::size_t inviteHashOf(const std::optional<T>& v) {
    return v ? platform::hashCombine(1, inviteHashOf(*v)) : 0;
}

}  // namespace

std::string_view inviteStatusWire(InviteStatus status) { return kInviteStatusRows[static_cast<std::size_t>(status)].name; }

std::string_view inviteStatusLabel(InviteStatus status) {
    return kInviteStatusRows[static_cast<std::size_t>(status)].label;
}

std::string inviteStatusText(InviteStatus status) {
    return "InviteStatus." + std::string(inviteStatusWire(status));
}

std::optional<InviteStatus> inviteStatusFromWire(std::string_view text) {
    for (const InviteStatusRow& row : kInviteStatusRows)
        if (row.name == text) return row.member;
    return std::nullopt;
}

std::string_view inviteContextTypeWire(InviteContextType type) {
    return kInviteContextRows[static_cast<std::size_t>(type)].name;
}

std::string_view inviteContextTypeLabel(InviteContextType type) {
    return kInviteContextRows[static_cast<std::size_t>(type)].label;
}

std::string inviteContextTypeText(InviteContextType type) {
    return "InviteContextType." + std::string(inviteContextTypeWire(type));
}

std::optional<InviteContextType> inviteContextTypeFromJson(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // The member names are the wire values, so one comparison covers both.
    for (const InviteContextRow& row : kInviteContextRows)
        if (row.name == *text) return row.member;
    return std::nullopt;
}

InviteModel InviteModel::fromJson(const Json& j) {
    if (!j.is_object()) throw std::invalid_argument("invite is not an object");
    InviteModel m;
    m.id = inviteText(j, "id");
    m.email = inviteText(j, "email");
    m.invitingUserId = inviteText(j, "inviting_user_id");
    m.invitingUser = inviteText(j, "inviting_user");
    m.inviteType = inviteText(j, "invite_type");
    if (auto context = inviteText(j, "context_type")) {
        m.contextType = inviteContextTypeFromJson(context);
        if (!m.contextType)
            throw std::invalid_argument("invite context type \"" + *context + "\" is not one of " +
                                        inviteSupported(kInviteContextRows));
    }
    m.contextId = inviteText(j, "context_id");
    m.roleOnAccept = inviteText(j, "role_on_accept");
    if (auto status = inviteText(j, "status")) {
        auto member = inviteStatusFromWire(*status);
        if (!member)
            throw std::invalid_argument("invite status \"" + *status + "\" is not one of " + inviteSupported(kInviteStatusRows));
        m.status = *member;
    }
    m.accepted = inviteFlag(j, "accepted").value_or(false);
    m.message = inviteText(j, "message");
    if (const Json* metadata = invitePresent(j, "metadata")) {
        if (!metadata->is_object()) inviteWrongType("metadata", "a map");
        m.metadata = *metadata;
    }
    m.sentAt = inviteTime(j, "sent_at");
    m.expiresAt = inviteTime(j, "expires_at");
    m.acceptedAt = inviteTime(j, "accepted_at");
    m.declinedAt = inviteTime(j, "declined_at");
    m.inviterMessage = inviteText(j, "inviter_message");
    m.npiPrefill = inviteText(j, "npi_prefill");
    m.correspondenceId = inviteText(j, "correspondence_id");
    m.inviteStatus = inviteText(j, "invite_status");
    m.expiringSoon = inviteFlag(j, "expiringSoon");
    m.expiredFlag = inviteFlag(j, "isExpired");
    m.contextName = inviteText(j, "contextName");
    m.inviterName = inviteText(j, "inviterName");
    m.existingUser = inviteFlag(j, "existingUser");
    m.phoneMasked = inviteText(j, "phoneMasked");
    return m;
}

Json InviteModel::toJson() const {
    Json j = Json::object();
    j["id"] = inviteTextJson(id);
    j["email"] = inviteTextJson(email);
    j["inviting_user_id"] = inviteTextJson(invitingUserId);
    j["inviting_user"] = inviteTextJson(invitingUser);
    j["invite_type"] = inviteTextJson(inviteType);
    j["context_type"] = contextType ? Json(std::string(inviteContextTypeWire(*contextType))) : Json(nullptr);
    j["context_id"] = inviteTextJson(contextId);
    j["role_on_accept"] = inviteTextJson(roleOnAccept);
    j["status"] = std::string(inviteStatusWire(status));
    j["accepted"] = accepted;
    j["message"] = inviteTextJson(message);
    j["metadata"] = metadata ? *metadata : Json(nullptr);
    j["sent_at"] = inviteTimeJson(sentAt);
    j["expires_at"] = inviteTimeJson(expiresAt);
    j["accepted_at"] = inviteTimeJson(acceptedAt);
    j["declined_at"] = inviteTimeJson(declinedAt);
    j["inviter_message"] = inviteTextJson(inviterMessage);
    j["npi_prefill"] = inviteTextJson(npiPrefill);
    j["correspondence_id"] = inviteTextJson(correspondenceId);
    j["invite_status"] = inviteTextJson(inviteStatus);
    j["expiringSoon"] = inviteFlagJson(expiringSoon);
    j["isExpired"] = inviteFlagJson(expiredFlag);
    j["contextName"] = inviteTextJson(contextName);
    j["inviterName"] = inviteTextJson(inviterName);
    j["existingUser"] = inviteFlagJson(existingUser);
    j["phoneMasked"] = inviteTextJson(phoneMasked);
    return j;
}

InviteModel InviteModel::copyWith(std::optional<std::string> newContextName,
                                  std::optional<std::string> newInviterName) const {
    InviteModel copy = *this;
    if (newContextName) copy.contextName = std::move(newContextName);
    if (newInviterName) copy.inviterName = std::move(newInviterName);
    return copy;
}

bool InviteModel::isPending() const {
    return status == InviteStatus::pending && !accepted && (!inviteStatus || *inviteStatus == "pending");
}

bool InviteModel::isExpired(const platform::DateTime& now) const {
    if (expiredFlag) return *expiredFlag;
    if (status == InviteStatus::expired) return true;
    return expiresAt && now.isAfter(*expiresAt);
}

std::optional<int> InviteModel::daysUntilExpiration(const platform::Clock& clock) const {
    if (!expiresAt) return std::nullopt;
    return daysUntil(*expiresAt, clock);
}

std::string InviteModel::toString() const {
    return "InviteModel(id: " + inviteOrNull(id) + ", email: " + inviteOrNull(email) +
           ", contextType: " + (contextType ? inviteContextTypeText(*contextType) : std::string("null")) +
           ", status: " + inviteStatusText(status) + ")";
}

InviteModel _inviteFromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("invite is not an object");
    Json j = json;
    static constexpr std::array<std::pair<const char*, const char*>, 11> kAliases{{
        {"contextType", "context_type"},
        {"contextId", "context_id"},
        {"roleOnAccept", "role_on_accept"},
        {"sentAt", "sent_at"},
        {"expiresAt", "expires_at"},
        {"acceptedAt", "accepted_at"},
        {"declinedAt", "declined_at"},
        {"invitingUser", "inviting_user"},
        {"invitingUserId", "inviting_user_id"},
        {"inviteType", "invite_type"},
        {"inviteStatus", "invite_status"},
    }};
    auto fill = [&j](const char* own, const char* other) {
        if (invitePresent(j, own) != nullptr) return;
        const Json* v = invitePresent(j, other);
        j[own] = v != nullptr ? *v : Json(nullptr);
    };
    for (const auto& [camel, snake] : kAliases) fill(snake, camel);
    fill("contextName", "context_name");
    fill("inviterName", "inviter_name");

    auto exactlyTrue = [&j](const char* key) {
        auto it = j.find(key);
        return it != j.end() && it->is_boolean() && it->get<bool>();
    };
    if (exactlyTrue("accepted")) {
        j["status"] = "accepted";
    } else if (exactlyTrue("declined")) {
        j["status"] = "declined";
    } else if (invitePresent(j, "status") == nullptr) {
        const Json* word = invitePresent(j, "invite_status");
        if (word != nullptr && word->is_string()) {
            const std::string text = word->get<std::string>();
            j["status"] = inviteStatusFromWire(text) ? text : std::string("cancelled");
        }
    }
    return InviteModel::fromJson(j);
}

}  // namespace quorvane

std::size_t std::hash<quorvane::InviteModel>::operator()(const quorvane::InviteModel& m) const {
    using quorvane::inviteHashOf;
    std::size_t h = 0;
    for (std::size_t part :
         {inviteHashOf(m.id), inviteHashOf(m.email), inviteHashOf(m.invitingUserId), inviteHashOf(m.invitingUser), inviteHashOf(m.inviteType),
          inviteHashOf(m.contextType), inviteHashOf(m.contextId), inviteHashOf(m.roleOnAccept), static_cast<std::size_t>(m.status),
          inviteHashOf(m.accepted), inviteHashOf(m.message), inviteHashOf(m.metadata), inviteHashOf(m.sentAt), inviteHashOf(m.expiresAt), inviteHashOf(m.acceptedAt),
          inviteHashOf(m.declinedAt), inviteHashOf(m.inviterMessage), inviteHashOf(m.npiPrefill), inviteHashOf(m.correspondenceId),
          inviteHashOf(m.inviteStatus), inviteHashOf(m.expiringSoon), inviteHashOf(m.expiredFlag), inviteHashOf(m.contextName),
          inviteHashOf(m.inviterName), inviteHashOf(m.existingUser), inviteHashOf(m.phoneMasked)})
        h = platform::hashCombine(h, part);
    return h;
}
