#pragma once
// Members by id, from three sources: the signed-in member, the list of all
// members loaded after sign-in, and a map filled on demand in small
// batches. The selectors screens watch derive from these three; only
// userByIdProvider asks for anything, by queueing a missing id.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/errors/provider_logger.h"
#include "app/models/enums/state_status.h"
#include "app/models/photo/photo_model.h"
#include "app/models/user/member_list.h"
#include "app/models/user/user_model.h"
#include "platform/async/event_loop.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

class UserCacheService;
class UserRepository;

using UserMap = std::map<std::string, UserModel>;

// Every member the backend lists, except the signed-in member. Avatars are
// filled in after the list is shown. Changes to the whole list are built on
// a worker: at directory size a copy of it is a visible stall.
class AllUsersController : public platform::AsyncNotifier<MemberList>,
                           public std::enable_shared_from_this<AllUsersController> {
public:
    platform::Future<MemberList> build() override;

    // Puts one member that no source holds into the lazy map.
    platform::Future<void> loadSingleUser(std::string id);
    // Puts the members that no source holds into the lazy map.
    platform::Future<void> loadMultipleUsers(std::vector<std::string> ids);
    // Fetches the member again and replaces it where it is held, keeping
    // its photo when the new record has none.
    platform::Future<void> refreshUser(std::string id);

    int generation() const { return generation_; }

private:
    platform::Future<void> loadAvatars(std::vector<std::string> ids, int generation);
    // Applies `change` to the listed members of this generation; false when
    // the list went (or was rebuilt) first.
    platform::Future<bool> changeListed(std::function<bool(UserModel&)> change);
    const MemberList* listed() const;
    bool heldAnywhere(const std::string& id) const;
    // Null when there is none to read.
    std::shared_ptr<UserRepository> repository();

    std::shared_ptr<UserRepository> users_;
    std::optional<std::string> currentUID_;
    int generation_ = 0;
};

// The state of the users controller.
struct UsersState {
    MemberList users;
    StateStatus status = StateStatus::idle;
    bool hasMore = false;
    bool isLoadingMore = false;

    UsersState copyWith(MemberList nextUsers) const {
        UsersState s = *this;
        s.users = std::move(nextUsers);
        return s;
    }
    bool operator==(const UsersState&) const = default;
};

// The users list as a UsersState, following the all-users list, with
// members loaded on request appended.
class UsersController : public platform::AsyncNotifier<UsersState>,
                        public std::enable_shared_from_this<UsersController> {
public:
    platform::Future<UsersState> build() override;
    platform::Future<void> loadMultipleUsers(std::vector<std::string> ids);

    const std::optional<ProviderLogger>& logger() const { return logger_; }

private:
    platform::Future<UsersState> loadUsers(platform::MonoTime start);
    void mergeList(const MemberList& list);

    std::optional<ProviderLogger> logger_;
    // The all-users list the state last took whole.
    MemberList taken_;
    std::optional<std::string> currentUID_;
    std::shared_ptr<UserCacheService> cache_;
};

// Members loaded on demand: ids asked for within a short pause go out
// together, in chunks, through the summary endpoint.
class LazyUsersController : public platform::Notifier<UserMap>,
                            public std::enable_shared_from_this<LazyUsersController> {
public:
    ~LazyUsersController() override;
    UserMap build() override;

    void requestUser(const std::string& id);
    // The member once the batch that asks for it is back: at once when held,
    // none when the id recently failed or the batch did not return it.
    platform::Future<std::optional<UserModel>> resolveUser(const std::string& id);
    void put(const UserModel& member);
    void putAll(const std::vector<UserModel>& members);

    static constexpr platform::Duration flushDelay = std::chrono::milliseconds(50);
    static constexpr std::size_t chunkSize = 100;
    static constexpr platform::Duration failureBackoff = std::chrono::seconds(120);

private:
    platform::Future<void> flush();
    void settleWaiters(const std::vector<std::string>& ids);

    std::shared_ptr<UserRepository> users_;
    std::vector<std::string> queue_;
    std::set<std::string> inFlight_;
    std::map<std::string, platform::MonoTime> failedAt_;
    std::optional<platform::TimerHandle> timer_;
    std::map<std::string, std::vector<platform::Promise<std::optional<UserModel>>>> waiters_;
};

// Kept while a member is signed in; the session reset invalidates them.
extern const platform::AsyncNotifierProvider<AllUsersController> allUsersControllerProvider;
extern const platform::AsyncNotifierProvider<UsersController> usersControllerProvider;
extern const platform::NotifierProvider<LazyUsersController> lazyUsersProvider;

// The signed-in member's selectors, kept.
extern const platform::Provider<std::optional<UserModel>> currentUserProvider;
extern const platform::Provider<std::optional<std::string>> currentUserIdProvider;
extern const platform::Provider<std::string> currentUserDisplayNameProvider;
extern const platform::Provider<std::string> currentUserProfessionalNameProvider;
extern const platform::Provider<std::string> currentUserEmailProvider;
extern const platform::Provider<std::optional<PhotoModel>> currentUserPhotoModelProvider;
extern const platform::Provider<std::optional<std::string>> currentUserPhotoProvider;
extern const platform::Provider<std::vector<std::string>> currentUserFollowerUIDsProvider;
// Members of the users list; dropped when nothing watches them.
extern const platform::Provider<std::vector<UserModel>> currentUserFollowersProvider;
extern const platform::Provider<std::vector<UserModel>> currentUserFollowingProvider;
// The users list by id, kept. Indexes the list rather than copying it.
class MemberIndex {
public:
    MemberIndex() = default;
    explicit MemberIndex(MemberList list);
    const UserModel* find(const std::string& id) const;
    bool operator==(const MemberIndex& o) const { return list_ == o.list_; }

private:
    MemberList list_;
    std::shared_ptr<const std::unordered_map<std::string, std::size_t>> byId_;
};
extern const platform::Provider<MemberIndex> allUsersByIdProvider;

// Keyed by member id; dropped when nothing watches them.
extern const platform::ProviderFamily<std::optional<UserModel>, std::string> userByIdProvider;
extern const platform::ProviderFamily<std::string, std::string> userDisplayNameProvider;
extern const platform::ProviderFamily<std::string, std::string> userProfessionalNameProvider;
extern const platform::ProviderFamily<bool, std::string> isFollowingProvider;

}  // namespace quorvane
