#pragma once
// The member search of the room form and the space members sheet: the last
// query typed within 300 ms, matched against every member loaded so far.
#include <string>
#include <vector>

#include "app/models/user/user_model.h"
#include "platform/async/event_loop.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

struct UserSearchState {
    std::string query;  // trimmed and lower-cased; "" when cleared
    std::vector<UserModel> users;
    bool operator==(const UserSearchState&) const = default;
};

class SearchUsers : public platform::Notifier<UserSearchState>, public std::enable_shared_from_this<SearchUsers> {
public:
    ~SearchUsers() override;
    UserSearchState build() override;
    void search(const std::string& text);

private:
    void evaluate(const std::string& query);
    platform::TimerHandle timer_;
};

// Whether the member matches a trimmed, lower-cased query: by substring of
// the first, last or display name from three characters on, by prefix below.
bool matchesMemberQuery(const UserModel& user, const std::string& query);

// Dropped when nothing watches it; the pending timer goes with it.
extern const platform::NotifierProvider<SearchUsers> searchUsersProvider;

}  // namespace quorvane
