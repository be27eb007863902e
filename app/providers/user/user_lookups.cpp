#include "app/providers/user/user_lookups.h"

#include <algorithm>
#include <unordered_set>

#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_cache_service.h"
#include "app/providers/user/user_display_cache.h"
#include "app/providers/user/user_providers.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/user/member_list_decoding.h"
#include "app/repositories/user/user_repository.h"
#include "app/repositories/user/user_repository_provider.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using platform::Future;
using platform::Ref;

platform::Duration lookupElapsed(platform::MonoTime start) { return platform::EventLoop::current().now() - start; }

// Keeps the earlier photo when the fresh record came without one.
UserModel withPhotoOf(UserModel fresh, const UserModel* earlier) {
    if (!fresh.photo && earlier != nullptr && earlier->photo) fresh.photo = earlier->photo;
    return fresh;
}

UserMap lazyMap(const Ref& ref) { return ref.read(lazyUsersProvider); }

// The address to show: the signed one, else a stored tier.
std::optional<std::string> shownUrl(const PhotoModel& photo) {
    for (const auto* url : {&photo.signedUrl, &photo.originalUrl, &photo.mediumUrl, &photo.thumbUrl}) {
        if (*url && !(*url)->empty()) return *url;
    }
    return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------
// AllUsersController

const MemberList* AllUsersController::listed() const {
    if (!mounted()) return nullptr;
    return state().valueOrNull();
}

bool AllUsersController::heldAnywhere(const std::string& id) const {
    if (id == currentUID_) return true;
    if (const auto* list = listed()) {
        if (std::any_of(list->begin(), list->end(), [&](const UserModel& m) { return m.id == id; })) return true;
    }
    return lazyMap(ref()).count(id) > 0;
}

Future<MemberList> AllUsersController::build() {
    const int generation = ++generation_;
    users_ = ref().watch(userRepositoryProvider);
    platform::AsyncValue<std::string> uid = ref().watch(currentUIDAsyncProvider);
    if (uid.isLoading()) co_return MemberList{};
    if (uid.hasError()) std::rethrow_exception(uid.error());
    currentUID_ = *uid.valueOrNull();

    auto self = shared_from_this();
    auto users = users_;
    auto pendingList = users->getUsers();
    platform::Owned<std::vector<UserModel>> fetched = co_await std::move(pendingList);
    auto pendingShared = memberListOnWorker(std::move(fetched.value), currentUID_);
    MemberList list = co_await std::move(pendingShared);

    std::vector<std::string> ids;
    ids.reserve(list.size());
    for (const UserModel& m : list) {
        if (m.id) ids.push_back(*m.id);
    }
    // After this build's result is in the state.
    std::weak_ptr<AllUsersController> weak = self;
    platform::EventLoop::current().post([weak, ids = std::move(ids), generation]() mutable {
        if (auto me = weak.lock()) me->loadAvatars(std::move(ids), generation).ignore();
    });
    co_return list;
}

Future<bool> AllUsersController::changeListed(std::function<bool(UserModel&)> change) {
    auto self = shared_from_this();
    const int generation = generation_;
    // Another change may land while the worker copies; then start again from
    // the list that holds it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (generation != generation_ || listed() == nullptr) co_return false;
        MemberList base = *listed();
        auto pendingNext = changedMemberListOnWorker(base, change);
        MemberList next = co_await std::move(pendingNext);
        if (generation != generation_ || listed() == nullptr) co_return false;
        if (!listed()->sameListAs(base)) continue;
        if (!next.sameListAs(base)) {
            setValue(std::move(next));
            releaseOnWorker(std::move(base));
        }
        co_return true;
    }
    co_return false;
}

Future<void> AllUsersController::loadAvatars(std::vector<std::string> ids, int generation) {
    auto self = shared_from_this();
    if (ids.empty()) co_return;
    try {
        std::shared_ptr<UserRepository> users = repository();
        if (!users) co_return;
        auto pendingAvatars = users->getAvatarsByUserIds(std::move(ids));
        std::map<std::string, PhotoModel> fetched = co_await std::move(pendingAvatars);
        auto avatars = std::make_shared<const std::map<std::string, PhotoModel>>(std::move(fetched));
        // A later build owns the state now.
        if (generation != generation_ || listed() == nullptr || avatars->empty()) co_return;
        auto pendingChange = changeListed([avatars](UserModel& m) {
            auto it = m.id ? avatars->find(*m.id) : avatars->end();
            if (it == avatars->end() || m.photo == it->second) return false;
            m.photo = it->second;
            return true;
        });
        co_await std::move(pendingChange);
    } catch (...) {
        platform::noteIgnoredFailure("avatars of the member list", std::current_exception());
        // The list stays without avatars.
    }
}

std::shared_ptr<UserRepository> AllUsersController::repository() {
    // A controller whose build did not take the repository (a list given
    // whole) reads it when it first needs it.
    if (!users_ && mounted()) users_ = ref().read(userRepositoryProvider);
    return users_;
}

Future<void> AllUsersController::loadSingleUser(std::string id) {
    auto self = shared_from_this();
    if (listed() == nullptr || heldAnywhere(id)) co_return;
    try {
        std::shared_ptr<UserRepository> users = repository();
        if (!users) co_return;
        auto pendingMember = users->getUserById(id);
        std::optional<UserModel> member = co_await std::move(pendingMember);
        if (member && mounted()) ref().notifier(lazyUsersProvider)->put(*member);
    } catch (...) {
        platform::noteIgnoredFailure("one member loaded", std::current_exception());
    }
}

Future<void> AllUsersController::loadMultipleUsers(std::vector<std::string> ids) {
    auto self = shared_from_this();
    if (ids.empty() || listed() == nullptr) co_return;
    std::vector<std::string> missing;
    std::unordered_set<std::string> seen;
    for (const std::string& id : ids) {
        if (!heldAnywhere(id) && seen.insert(id).second) missing.push_back(id);
    }
    if (missing.empty()) co_return;
    try {
        std::shared_ptr<UserRepository> users = repository();
        if (!users) co_return;
        auto pendingMembers = users->getUsersByIds(std::move(missing));
        std::vector<UserModel> members = co_await std::move(pendingMembers);
        if (!members.empty() && mounted()) ref().notifier(lazyUsersProvider)->putAll(members);
    } catch (...) {
        platform::noteIgnoredFailure("members loaded", std::current_exception());
    }
}

Future<void> AllUsersController::refreshUser(std::string id) {
    auto self = shared_from_this();
    if (id.empty() || id == currentUID_) co_return;
    try {
        std::shared_ptr<UserRepository> users = repository();
        if (!users) co_return;
        auto pendingMember = users->getUserById(id);
        std::optional<UserModel> fresh = co_await std::move(pendingMember);
        if (!fresh || fresh->id != id) co_return;
        if (mounted() && listed() == nullptr) {
            auto pendingBuild = future();
            co_await std::move(pendingBuild);
        }
        if (listed() == nullptr) co_return;
        if (std::any_of(listed()->begin(), listed()->end(), [&](const UserModel& m) { return m.id == id; })) {
            auto member = std::make_shared<const UserModel>(std::move(*fresh));
            auto pendingChange = changeListed([member](UserModel& m) {
                if (m.id != member->id) return false;
                m = withPhotoOf(*member, &m);
                return true;
            });
            co_await std::move(pendingChange);
            co_return;
        }
        const UserMap& lazy = lazyMap(ref());
        auto held = lazy.find(id);
        ref().notifier(lazyUsersProvider)->put(withPhotoOf(std::move(*fresh), held == lazy.end() ? nullptr : &held->second));
    } catch (...) {
        platform::noteIgnoredFailure("member refresh", std::current_exception());
    }
}

// ---------------------------------------------------------------------------
// UsersController

Future<UsersState> UsersController::build() {
    const platform::MonoTime start = platform::EventLoop::current().now();
    logger_.emplace("UsersController", ProviderLogger::newInstanceId());
    logger_->buildStart();
    ref().watch(userRepositoryProvider);
    ref().watch(followRepositoryProvider);
    cache_ = ref().watch(userCacheServiceProvider);
    platform::AsyncValue<std::string> uid = ref().watch(currentUIDAsyncProvider);
    logger_->dependencyState("currentUIDAsyncProvider",
                             uid.isLoading() ? "loading" : uid.hasError() ? "error" : "data");
    if (uid.isLoading()) return platform::makeReadyFuture(UsersState{{}, StateStatus::loading});
    if (uid.hasError()) {
        // Nobody signed in is the state after a sign-out, not a fault.
        if (isSignedOutError(uid.error()))
            logger_->dependencyState("currentUIDAsyncProvider", "signed out");
        else
            logger_->error("UID error", uid.error());
        return platform::makeReadyFuture(UsersState{{}, StateStatus::error});
    }
    currentUID_ = *uid.valueOrNull();
    logger_->success("UID available", ProviderLogger::Metadata{{"uid", *currentUID_}});
    return loadUsers(start);
}

Future<UsersState> UsersController::loadUsers(platform::MonoTime start) {
    auto self = shared_from_this();
    try {
        std::weak_ptr<UsersController> weak = self;
        ref().listen(allUsersControllerProvider, [weak](const auto*, const platform::AsyncValue<MemberList>& next) {
            auto me = weak.lock();
            if (!me || !next.hasValue()) return;
            me->mergeList(*next.valueOrNull());
        });
        MemberList users;
        const platform::MonoTime listStart = platform::EventLoop::current().now();
        try {
            // The all-users list already leaves the signed-in member out.
            auto pendingList = ref().readFuture(allUsersControllerProvider);
            users = co_await std::move(pendingList);
            taken_ = users;
            logger_->performance("load all users", lookupElapsed(listStart),
                                 {{"userCount", static_cast<long long>(users.size())}});
        } catch (...) {
            logger_->error("Error loading all users", std::current_exception());
        }
        const long long count = static_cast<long long>(users.size());
        logger_->buildSuccess(lookupElapsed(start), {{"usersCount", count}, {"relationshipsLoaded", false}});
        co_return UsersState{std::move(users), StateStatus::success};
    } catch (...) {
        logger_->buildError(std::current_exception(), std::nullopt, lookupElapsed(start));
    }
    co_return UsersState{{}, StateStatus::error};
}

void UsersController::mergeList(const MemberList& list) {
    if (!mounted() || !state().hasValue()) return;
    const UsersState& current = *state().valueOrNull();
    // Nothing was added to the list the state holds: take the new one whole.
    if (current.users.sameListAs(taken_)) {
        taken_ = list;
        setValue(current.copyWith(list));
        return;
    }
    std::map<std::string, const UserModel*> index;
    std::vector<const UserModel*> order;
    for (const UserModel& m : list) {
        if (!m.id || m.id == currentUID_) continue;
        if (index.insert_or_assign(*m.id, &m).second) order.push_back(&m);
    }
    std::vector<UserModel> users;
    users.reserve(current.users.size() + index.size());
    for (const UserModel& u : current.users) {
        auto it = u.id ? index.find(*u.id) : index.end();
        if (it == index.end()) {
            users.push_back(u);
            continue;
        }
        users.push_back(*it->second);
        index.erase(it);
    }
    for (const UserModel* m : order) {
        auto it = index.find(*m->id);
        if (it != index.end() && it->second == m) users.push_back(*m);
    }
    taken_ = MemberList();
    setValue(current.copyWith(MemberList(std::move(users))));
}

Future<void> UsersController::loadMultipleUsers(std::vector<std::string> ids) {
    auto self = shared_from_this();
    if (ids.empty() || !mounted() || !state().hasValue()) co_return;
    try {
        std::unordered_set<std::string> known;
        for (const UserModel& u : state().valueOrNull()->users) {
            if (u.id && u.firstName && !u.firstName->empty()) known.insert(*u.id);
        }
        std::vector<std::string> missing;
        for (const std::string& id : ids) {
            if (!known.count(id) && id != currentUID_) missing.push_back(id);
        }
        if (missing.empty()) co_return;
        auto pendingMembers = cache_->getUsers(std::move(missing));
        std::vector<UserModel> fetched = co_await std::move(pendingMembers);
        if (fetched.empty() || !mounted() || !state().hasValue()) co_return;
        auto display = ref().notifier(userDisplayCacheProvider);
        for (UserModel& m : fetched) {
            if (!m.photo && m.id) {
                const UserModel* held = display->state().find(*m.id);
                if (held && held->photo) m.photo = held->photo;
            }
            display->cacheUser(m);
        }
        const UsersState& current = *state().valueOrNull();
        std::vector<UserModel> users = current.users.members();
        users.insert(users.end(), fetched.begin(), fetched.end());
        setValue(current.copyWith(MemberList(std::move(users))));
    } catch (...) {
        platform::noteIgnoredFailure("members added to the users list", std::current_exception());
    }
}

// ---------------------------------------------------------------------------
// LazyUsersController

namespace {

// Nobody will fetch the queued ids any more: their waiters hear "no such
// member" (on a later microtask) rather than wait for good.
template <class Waiters>
void answerNone(Waiters& waiters) {
    auto pending = std::move(waiters);
    waiters.clear();
    for (auto& [id, promises] : pending)
        for (auto& p : promises) p.setValue(std::optional<UserModel>());
}

}  // namespace

LazyUsersController::~LazyUsersController() {
    if (timer_) timer_->cancel();
    answerNone(waiters_);
}

UserMap LazyUsersController::build() {
    users_ = ref().watch(userRepositoryProvider);
    std::weak_ptr<LazyUsersController> weak = weak_from_this();
    ref().onDispose([weak] {
        auto me = weak.lock();
        if (!me) return;
        if (me->timer_) {
            me->timer_->cancel();
            me->timer_.reset();
        }
        me->queue_.clear();
        answerNone(me->waiters_);
    });
    return {};
}

void LazyUsersController::requestUser(const std::string& id) {
    if (id.empty() || state().count(id)) return;
    if (std::find(queue_.begin(), queue_.end(), id) != queue_.end() || inFlight_.count(id)) return;
    if (auto it = failedAt_.find(id);
        it != failedAt_.end() && platform::EventLoop::current().now() - it->second < failureBackoff) {
        return;
    }
    queue_.push_back(id);
    if (timer_) return;
    std::weak_ptr<LazyUsersController> weak = weak_from_this();
    timer_ = platform::EventLoop::current().postDelayed(flushDelay, [weak] {
        if (auto me = weak.lock()) me->flush().ignore();
    });
}

Future<std::optional<UserModel>> LazyUsersController::resolveUser(const std::string& id) {
    if (auto it = state().find(id); it != state().end()) return platform::makeReadyFuture(std::optional<UserModel>(it->second));
    requestUser(id);
    const bool waiting = inFlight_.count(id) || std::find(queue_.begin(), queue_.end(), id) != queue_.end();
    if (id.empty() || !waiting) return platform::makeReadyFuture(std::optional<UserModel>());
    platform::Promise<std::optional<UserModel>> promise;
    auto f = promise.future();
    waiters_[id].push_back(std::move(promise));
    return f;
}

void LazyUsersController::settleWaiters(const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        auto it = waiters_.find(id);
        if (it == waiters_.end()) continue;
        auto promises = std::move(it->second);
        waiters_.erase(it);
        std::optional<UserModel> member;
        if (mounted()) {
            auto held = state().find(id);
            if (held != state().end()) member = held->second;
        }
        for (auto& p : promises) p.setValue(member);
    }
}

Future<void> LazyUsersController::flush() {
    auto self = shared_from_this();
    timer_.reset();
    if (queue_.empty()) co_return;
    std::vector<std::string> ids = std::move(queue_);
    queue_.clear();
    inFlight_.insert(ids.begin(), ids.end());
    auto users = users_;

    std::vector<UserModel> collected;
    try {
        for (std::size_t start = 0; start < ids.size(); start += chunkSize) {
            std::vector<std::string> chunk(ids.begin() + static_cast<std::ptrdiff_t>(start),
                                           ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), start + chunkSize)));
            auto pendingSummary = users->getUsersSummary(chunk);
            std::optional<std::vector<UserModel>> summary = co_await std::move(pendingSummary);
            std::vector<UserModel> answered;
            if (summary) {
                answered = std::move(*summary);
            } else {
                // No summary endpoint: the complete records, then avatars for those without a photo.
                auto pendingBatch = users->getUsersByIds(chunk);
                answered = co_await std::move(pendingBatch);
                std::vector<std::string> withoutPhoto;
                for (const UserModel& m : answered) {
                    if (m.id && !m.photo) withoutPhoto.push_back(*m.id);
                }
                if (!withoutPhoto.empty()) {
                    auto pendingAvatars = users->getAvatarsByUserIds(std::move(withoutPhoto));
                    std::map<std::string, PhotoModel> avatars = co_await std::move(pendingAvatars);
                    for (UserModel& m : answered) {
                        if (!m.id) continue;
                        auto it = avatars.find(*m.id);
                        if (it != avatars.end()) m.photo = it->second;
                    }
                }
            }
            for (UserModel& m : answered) {
                if (m.id && !m.id->empty()) collected.push_back(std::move(m));
            }
        }
    } catch (...) {
        platform::noteIgnoredFailure("lazy member batch", std::current_exception());
        // The chunks already answered are kept.
    }

    std::set<std::string> returned;
    for (const UserModel& m : collected) returned.insert(*m.id);
    const platform::MonoTime now = platform::EventLoop::current().now();
    for (const std::string& id : ids) {
        inFlight_.erase(id);
        if (!returned.count(id)) failedAt_[id] = now;
    }
    if (!collected.empty() && mounted()) putAll(collected);
    settleWaiters(ids);
}

void LazyUsersController::put(const UserModel& member) {
    if (!member.id || member.id->empty()) return;
    UserMap next = state();
    next.insert_or_assign(*member.id, member);
    setState(std::move(next));
}

void LazyUsersController::putAll(const std::vector<UserModel>& members) {
    UserMap next = state();
    for (const UserModel& m : members) {
        if (m.id && !m.id->empty()) next.insert_or_assign(*m.id, m);
    }
    setState(std::move(next));
}

// ---------------------------------------------------------------------------
// Providers

const platform::AsyncNotifierProvider<AllUsersController> allUsersControllerProvider("allUsersControllerProvider",
                                                                                     platform::Lifetime::kept);
const platform::AsyncNotifierProvider<UsersController> usersControllerProvider("usersControllerProvider",
                                                                               platform::Lifetime::kept);
const platform::NotifierProvider<LazyUsersController> lazyUsersProvider("lazyUsersProvider", platform::Lifetime::kept);

const platform::Provider<std::optional<UserModel>> currentUserProvider(
    "currentUserProvider",
    [](Ref ref) -> std::optional<UserModel> {
        const auto state = ref.watch(currentUserControllerProvider);
        const auto* value = state.valueOrNull();
        return value ? *value : std::nullopt;
    },
    platform::Lifetime::kept);

const platform::Provider<std::optional<std::string>> currentUserIdProvider(
    "currentUserIdProvider",
    [](Ref ref) -> std::optional<std::string> {
        auto m = ref.watch(currentUserProvider);
        return m ? m->id : std::nullopt;
    },
    platform::Lifetime::kept);

const platform::Provider<std::string> currentUserDisplayNameProvider(
    "currentUserDisplayNameProvider",
    [](Ref ref) {
        auto m = ref.watch(currentUserProvider);
        return m ? m->displayName() : std::string("Unknown");
    },
    platform::Lifetime::kept);

const platform::Provider<std::string> currentUserProfessionalNameProvider(
    "currentUserProfessionalNameProvider", [](Ref ref) { return ref.watch(currentUserDisplayNameProvider); },
    platform::Lifetime::kept);

const platform::Provider<std::string> currentUserEmailProvider(
    "currentUserEmailProvider",
    [](Ref ref) {
        auto m = ref.watch(currentUserProvider);
        return m && m->email ? *m->email : std::string();
    },
    platform::Lifetime::kept);

const platform::Provider<std::optional<PhotoModel>> currentUserPhotoModelProvider(
    "currentUserPhotoModelProvider",
    [](Ref ref) -> std::optional<PhotoModel> {
        auto m = ref.watch(currentUserProvider);
        return m ? m->photo : std::nullopt;
    },
    platform::Lifetime::kept);

const platform::Provider<std::optional<std::string>> currentUserPhotoProvider(
    "currentUserPhotoProvider",
    [](Ref ref) -> std::optional<std::string> {
        auto photo = ref.watch(currentUserPhotoModelProvider);
        return photo ? shownUrl(*photo) : std::nullopt;
    },
    platform::Lifetime::kept);

const platform::Provider<std::vector<std::string>> currentUserFollowerUIDsProvider(
    "currentUserFollowerUIDsProvider",
    [](Ref ref) {
        auto m = ref.watch(currentUserProvider);
        return m ? m->followerUIDs() : std::vector<std::string>{};
    },
    platform::Lifetime::kept);

MemberIndex::MemberIndex(MemberList list) : list_(std::move(list)) {
    auto byId = std::make_shared<std::unordered_map<std::string, std::size_t>>();
    byId->reserve(list_.size());
    // The last record of a repeated id wins.
    for (std::size_t i = 0; i < list_.size(); ++i) {
        if (list_[i].id) (*byId)[*list_[i].id] = i;
    }
    byId_ = std::move(byId);
}

const UserModel* MemberIndex::find(const std::string& id) const {
    if (!byId_) return nullptr;
    auto it = byId_->find(id);
    return it == byId_->end() ? nullptr : &list_[it->second];
}

const platform::Provider<MemberIndex> allUsersByIdProvider(
    "allUsersByIdProvider",
    [](Ref ref) {
        const auto state = ref.watch(allUsersControllerProvider);
        const auto* list = state.valueOrNull();
        return list ? MemberIndex(*list) : MemberIndex();
    },
    platform::Lifetime::kept);

namespace {

// The listed members named by one side of the follows, in follow order.
std::vector<UserModel> listedMembers(Ref ref, bool followers) {
    auto m = ref.watch(currentUserProvider);
    const MemberIndex& byId = ref.watch(allUsersByIdProvider);
    std::vector<UserModel> out;
    if (!m) return out;
    for (const FollowModel& f : followers ? m->followerModels : m->followingModels) {
        if (const UserModel* listed = byId.find(followers ? f.followerId : f.followingId)) out.push_back(*listed);
    }
    return out;
}

std::optional<UserModel> entryOf(const UserMap& map, const std::string& id) {
    auto it = map.find(id);
    return it == map.end() ? std::nullopt : std::optional<UserModel>(it->second);
}

}  // namespace

const platform::Provider<std::vector<UserModel>> currentUserFollowersProvider(
    "currentUserFollowersProvider", [](Ref ref) { return listedMembers(ref, true); });
const platform::Provider<std::vector<UserModel>> currentUserFollowingProvider(
    "currentUserFollowingProvider", [](Ref ref) { return listedMembers(ref, false); });

const platform::ProviderFamily<std::optional<UserModel>, std::string> userByIdProvider(
    "userByIdProvider", [](Ref ref, std::string id) -> std::optional<UserModel> {
        auto self = ref.watch(currentUserProvider.select([id](const std::optional<UserModel>& m) {
            return m && m->id == id ? m : std::nullopt;
        }));
        if (self) return self;
        auto listed = ref.watch(allUsersByIdProvider.select([id](const MemberIndex& index) {
            const UserModel* m = index.find(id);
            return m ? std::optional<UserModel>(*m) : std::nullopt;
        }));
        if (listed) return listed;
        auto lazy = ref.watch(lazyUsersProvider.select([id](const UserMap& map) { return entryOf(map, id); }));
        if (lazy) return lazy;
        // Watched too, so that a tile built while the list loads asks once the list is in.
        const bool listHeld = ref.watch(allUsersControllerProvider.select(
            [](const platform::AsyncValue<MemberList>& v) { return v.hasValue(); }));
        if (!id.empty() && listHeld) {
            platform::EventLoop::current().postMicrotask([ref, id] {
                if (ref.mounted()) ref.notifier(lazyUsersProvider)->requestUser(id);
            });
        }
        return std::nullopt;
    });

const platform::ProviderFamily<std::string, std::string> userDisplayNameProvider(
    "userDisplayNameProvider", [](Ref ref, std::string id) {
        auto m = ref.watch(userByIdProvider(id));
        return m ? m->displayName() : std::string("Unknown");
    });

const platform::ProviderFamily<std::string, std::string> userProfessionalNameProvider(
    "userProfessionalNameProvider", [](Ref ref, std::string id) { return ref.watch(userDisplayNameProvider(id)); });

const platform::ProviderFamily<bool, std::string> isFollowingProvider(
    "isFollowingProvider", [](Ref ref, std::string id) {
        auto m = ref.watch(currentUserProvider);
        if (!m) return false;
        return std::any_of(m->followingModels.begin(), m->followingModels.end(),
                           [&](const FollowModel& f) { return f.followingId == id; });
    });

}  // namespace quorvane
