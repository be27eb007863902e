#pragma once
// The selection of the add-members sheets: the users picked so far and the
// selection the sheet was opened with.
#include <vector>

#include "app/models/user/user_model.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider_types.h"

namespace quorvane {

struct MembersState {
    std::vector<UserModel> members;
    std::vector<UserModel> previousMembers;
    MembersState copyWith(std::optional<std::vector<UserModel>> members = std::nullopt,
                          std::optional<std::vector<UserModel>> previousMembers = std::nullopt) const;
    bool operator==(const MembersState&) const = default;
};

class MembersController : public platform::Notifier<MembersState> {
public:
    MembersState build() override { return MembersState{}; }
    // Adds the user, or removes every entry with the user's id when an
    // equal record is there already.
    void toggleMember(const UserModel& user);
    void setMembers(std::vector<UserModel> members);
};

// Starts with no one picked.
extern const platform::NotifierProvider<MembersController> membersControllerProvider;

}  // namespace quorvane
