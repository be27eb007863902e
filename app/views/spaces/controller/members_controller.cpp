#include "app/views/spaces/controller/members_controller.h"

#include <algorithm>

#include "platform/state/providers.h"

namespace quorvane {

MembersState MembersState::copyWith(std::optional<std::vector<UserModel>> nextMembers,
                                    std::optional<std::vector<UserModel>> nextPrevious) const {
    return MembersState{nextMembers ? std::move(*nextMembers) : members,
                        nextPrevious ? std::move(*nextPrevious) : previousMembers};
}

void MembersController::toggleMember(const UserModel& user) {
    std::vector<UserModel> members = state().members;
    if (std::find(members.begin(), members.end(), user) != members.end()) {
        std::erase_if(members, [&](const UserModel& m) { return m.id == user.id; });
    } else {
        members.push_back(user);
    }
    setState(state().copyWith(std::move(members)));
}

void MembersController::setMembers(std::vector<UserModel> members) { setState(MembersState{members, members}); }

const platform::NotifierProvider<MembersController> membersControllerProvider("membersControllerProvider");

}  // namespace quorvane
