#pragma once
// The list of all members as the UI loop holds it: one immutable vector
// shared by every state, future and selector that carries it, so passing
// 25,000 members around costs a pointer. Equal when it is the same list or
// holds equal members.
#include <memory>
#include <vector>

#include "app/models/user/user_model.h"

namespace quorvane {

class MemberList {
public:
    using const_iterator = std::vector<UserModel>::const_iterator;

    MemberList() = default;
    explicit MemberList(std::vector<UserModel> members)
        : members_(std::make_shared<const std::vector<UserModel>>(std::move(members))) {}

    const std::vector<UserModel>& members() const { return members_ ? *members_ : none(); }
    const_iterator begin() const { return members().begin(); }
    const_iterator end() const { return members().end(); }
    std::size_t size() const { return members().size(); }
    bool empty() const { return members().empty(); }
    const UserModel& operator[](std::size_t i) const { return members()[i]; }

    bool sameListAs(const MemberList& o) const { return members_ == o.members_; }
    bool operator==(const MemberList& o) const { return sameListAs(o) || members() == o.members(); }

private:
    static const std::vector<UserModel>& none() {
        static const std::vector<UserModel> noMembers;
        return noMembers;
    }
    std::shared_ptr<const std::vector<UserModel>> members_;
};

}  // namespace quorvane
