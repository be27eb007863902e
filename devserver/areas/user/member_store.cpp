#include "devserver/areas/user/member_store.h"

#include "devserver/server/store.h"

#include <stdexcept>

namespace quorvane::devserver {

std::string MemberStore::emailKey(std::string_view email) {
    while (!email.empty() && (email.front() == ' ' || email.front() == '\t')) email.remove_prefix(1);
    while (!email.empty() && (email.back() == ' ' || email.back() == '\t')) email.remove_suffix(1);
    std::string key(email);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

void MemberStore::add(Member member) {
    if (member.id.empty()) throw std::invalid_argument("a member needs an id");
    auto email = member.record.find("email");
    if (email == member.record.end() || !email->is_string() || email->get<std::string>().empty()) {
        throw std::invalid_argument("a member needs an e-mail address");
    }
    std::string key = emailKey(email->get<std::string>());
    member.record["id"] = member.id;
    if (byId_.count(member.id) != 0) throw std::invalid_argument("duplicate member id " + member.id);
    if (byEmail_.count(key) != 0) throw std::invalid_argument("duplicate member e-mail " + key);
    byId_.emplace(member.id, members_.size());
    byEmail_.emplace(std::move(key), members_.size());
    std::string id = member.id;
    members_.push_back(std::move(member));
    if (undo_) undo_->onUndo([this, id = std::move(id)] { remove(id); });
}

std::optional<Member> MemberStore::findByEmail(std::string_view email) const {
    auto it = byEmail_.find(emailKey(email));
    if (it == byEmail_.end()) return std::nullopt;
    return members_[it->second];
}

std::optional<Member> MemberStore::findById(std::string_view id) const {
    auto it = byId_.find(id);
    if (it == byId_.end()) return std::nullopt;
    return members_[it->second];
}

bool MemberStore::setPasswordHash(std::string_view id, std::string passwordHash) {
    auto it = byId_.find(id);
    if (it == byId_.end()) return false;
    if (undo_) undo_->onUndo([this, index = it->second, before = members_[it->second].passwordHash] {
        members_[index].passwordHash = before;
    });
    members_[it->second].passwordHash = std::move(passwordHash);
    return true;
}

bool MemberStore::remove(std::string_view id) {
    auto it = byId_.find(id);
    if (it == byId_.end()) return false;
    const std::size_t index = it->second;
    if (undo_) undo_->onUndo([this, index, member = members_[index]] {
        members_.insert(members_.begin() + static_cast<std::ptrdiff_t>(index), member);
        reindex();
    });
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(index));
    // Positions after the removed member moved down by one.
    reindex();
    return true;
}

void MemberStore::reindex() {
    byId_.clear();
    byEmail_.clear();
    for (std::size_t i = 0; i < members_.size(); ++i) {
        byId_.emplace(members_[i].id, i);
        byEmail_.emplace(emailKey(members_[i].record["email"].get<std::string>()), i);
    }
}

std::optional<nlohmann::ordered_json> MemberStore::record(std::string_view id) const {
    auto it = byId_.find(id);
    if (it == byId_.end()) return std::nullopt;
    return members_[it->second].record;
}

bool MemberStore::contains(std::string_view id) const {
    return byId_.find(id) != byId_.end();
}

bool MemberStore::isAdmin(std::string_view id) const {
    auto it = byId_.find(id);
    if (it == byId_.end()) return false;
    const auto& record = members_[it->second].record;
    auto role = record.find("role");
    return role != record.end() && role->is_string() && role->get<std::string>() == "admin";
}

std::vector<nlohmann::ordered_json> MemberStore::records() const {
    std::vector<nlohmann::ordered_json> out;
    out.reserve(members_.size());
    for (const auto& member : members_) out.push_back(member.record);
    return out;
}

std::optional<nlohmann::ordered_json> MemberStore::update(
    std::string_view id, const std::function<void(nlohmann::ordered_json&)>& change) {
    auto it = byId_.find(id);
    if (it == byId_.end()) return std::nullopt;
    auto& record = members_[it->second].record;
    nlohmann::ordered_json changed = record;
    change(changed);
    changed["id"] = record["id"];
    changed["email"] = record["email"];
    if (undo_) undo_->onUndo([this, index = it->second, before = record] { members_[index].record = before; });
    record = std::move(changed);
    return record;
}

}  // namespace quorvane::devserver
