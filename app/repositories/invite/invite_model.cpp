#include "app/repositories/invite/invite_model.h"

#include <nlohmann/json.hpp>

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> textAt(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<platform::DateTime> timeAt(const Json& j, const char* key) {
    auto text = textAt(j, key);
    if (!text) return std::nullopt;
    return platform::DateTime::parse(*text);
}

bool flagAt(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

InviteStatus inviteStatusFromWire(const std::string& text) {
    static const std::map<std::string, InviteStatus> names = {
        {"pending", InviteStatus::pending},
        {"sent", InviteStatus::sent},
        {"accepted", InviteStatus::accepted},
        {"declined", InviteStatus::declined},
        {"cancelled", InviteStatus::cancelled},
        {"canceled", InviteStatus::cancelled},
        {"expired", InviteStatus::expired},
        {"failed", InviteStatus::failed},
        {"invalid", InviteStatus::invalid},
        {"already_invited", InviteStatus::alreadyInvited},
        {"alreadyInvited", InviteStatus::alreadyInvited},
        {"already_member", InviteStatus::alreadyMember},
        {"alreadyMember", InviteStatus::alreadyMember},
        {"domain_rejected", InviteStatus::domainRejected},
        {"domainRejected", InviteStatus::domainRejected},
    };
    auto it = names.find(text);
    return it == names.end() ? InviteStatus::pending : it->second;
}

InviteModel InviteModel::fromJson(const Json& j) {
    InviteModel m;
    if (!j.is_object()) return m;
    if (auto it = j.find("id"); it != j.end()) {
        if (it->is_string()) m.id = it->get<std::string>();
        else if (it->is_number_integer()) m.id = std::to_string(it->get<std::int64_t>());
    }
    m.email = textAt(j, "email");
    m.roleOnAccept = textAt(j, "roleOnAccept");
    m.status = inviteStatusFromWire(textAt(j, "status").value_or("pending"));
    m.accepted = flagAt(j, "accepted");
    if (auto it = j.find("metadata"); it != j.end() && it->is_object())
        for (auto field = it->begin(); field != it->end(); ++field)
            if (field->is_string()) m.metadata[field.key()] = field->get<std::string>();
    m.sentAt = timeAt(j, "sentAt");
    m.expiresAt = timeAt(j, "expiresAt");
    m.inviterMessage = textAt(j, "inviterMessage");
    m.expiringSoon = flagAt(j, "expiringSoon");
    if (auto it = j.find("isExpired"); it != j.end() && it->is_boolean()) m.expiredFlag = it->get<bool>();
    return m;
}

bool InviteModel::isExpired(const platform::DateTime& now) const {
    if (expiredFlag) return *expiredFlag;
    if (status == InviteStatus::expired) return true;
    return expiresAt && now.isAfter(*expiresAt);
}

bool InviteModel::isResolved() const {
    return status == InviteStatus::accepted || accepted || status == InviteStatus::declined ||
           status == InviteStatus::cancelled;
}

}  // namespace quorvane
