#pragma once
// The members of the local backend, in memory. Each member is its record as
// the client reads it (camelCase keys) plus the password hash, which never
// leaves the store. The server's request lock guards it.
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::devserver {

struct Member {
    std::string id;
    std::string passwordHash;
    nlohmann::ordered_json record;  // holds "id", "email", "role" and the profile
};

class UndoLog;

// Records its changes in the store's undo log (store.h): a failed write
// puts members back without a copy of them all.
class MemberStore {
public:
    void recordChangesIn(UndoLog& undo) { undo_ = &undo; }

    // Throws std::invalid_argument when the id or the e-mail is taken or missing.
    void add(Member member);

    std::optional<Member> findByEmail(std::string_view email) const;
    std::optional<Member> findById(std::string_view id) const;
    std::optional<nlohmann::ordered_json> record(std::string_view id) const;
    bool contains(std::string_view id) const;
    bool isAdmin(std::string_view id) const;
    // Every record, in the order the members were added.
    std::vector<nlohmann::ordered_json> records() const;

    // Runs `change` on the member's record and answers
    // the changed record; nullopt for an unknown member. `change` may not
    // touch "id" or "email".
    std::optional<nlohmann::ordered_json> update(std::string_view id,
                                                 const std::function<void(nlohmann::ordered_json&)>& change);

    // False for an unknown member.
    bool setPasswordHash(std::string_view id, std::string passwordHash);
    // Forgets the member; false when there was none.
    bool remove(std::string_view id);

    // E-mail addresses are matched without surrounding blanks and without
    // regard to the case of ASCII letters.
    static std::string emailKey(std::string_view email);

private:
    // The indices again, after members moved.
    void reindex();

    UndoLog* undo_ = nullptr;
    std::vector<Member> members_;
    std::map<std::string, std::size_t, std::less<>> byId_;
    std::map<std::string, std::size_t, std::less<>> byEmail_;
};

}  // namespace quorvane::devserver
