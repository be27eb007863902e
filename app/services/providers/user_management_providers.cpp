#include "app/services/providers/user_management_providers.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/services/auth/store/session_preferences.h"
#include "platform/async/best_effort.h"
#include "platform/prefs/preferences.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<UserManagementService>> userManagementServiceProvider(
    "userManagementServiceProvider", [](platform::Ref ref) {
        const ApiConfig config = ref.read(apiConfigProvider);
        return std::make_shared<UserManagementService>(ref.notifier(vexoInstanceProvider(config.ssoBaseUrl())),
                                                       ref.notifier(vexoInstanceProvider(std::nullopt)));
    });

platform::Future<std::optional<BulkOperationResponse>> BulkUserOperations::build() {
    return platform::Future<std::optional<BulkOperationResponse>>::ready(std::nullopt);
}

platform::Future<void> BulkUserOperations::performBulkOperation(std::string action, std::vector<std::string> userIds,
                                                                std::optional<std::string> newRole) {
    auto self = shared_from_this();
    setState(platform::AsyncValue<std::optional<BulkOperationResponse>>::loading());
    std::shared_ptr<UserManagementService> service = ref().read(userManagementServiceProvider);
    std::exception_ptr failure;
    std::optional<BulkOperationResponse> response;
    try {
        auto pending = service->performBulkOperation(std::move(action), std::move(userIds), std::move(newRole));
        response = co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    // A notifier of an earlier build (or an ended session) leaves the state alone.
    if (!self->mounted()) co_return;
    if (failure) {
        self->setState(platform::AsyncValue<std::optional<BulkOperationResponse>>::error(failure));
        co_return;
    }
    self->setValue(std::move(response));
    self->ref().invalidateFamily(managedUsersProvider);
}

platform::Future<std::optional<InviteResponse>> UserInvitation::build() {
    return platform::Future<std::optional<InviteResponse>>::ready(std::nullopt);
}

platform::Future<UserInvitation::State> UserInvitation::inviteUser(PlatformInviteRequest request) {
    auto self = shared_from_this();
    setState(State::loading());
    // The signed-in member's stored id, as the current-member id reads it.
    const auto prefs = ref().read(sharedPreferencesProvider);
    request.invitingUser = (prefs ? currentUid(*prefs) : std::nullopt).value_or("");
    std::shared_ptr<UserManagementService> service = ref().read(userManagementServiceProvider);
    State next = State::loading();
    try {
        auto pending = service->inviteUser(std::move(request));
        InviteResponse response = co_await std::move(pending);
        next = State::data(std::move(response));
    } catch (...) {
        next = State::error(std::current_exception());
    }
    if (self->mounted()) {
        self->setState(next);
        if (!next.hasError()) self->ref().invalidateFamily(inviteListProvider);
    }
    co_return next;
}

const platform::AsyncNotifierProvider<BulkUserOperations> bulkUserOperationsProvider("bulkUserOperationsProvider");
const platform::AsyncNotifierProvider<UserInvitation> userInvitationProvider("userInvitationProvider");

namespace {

// The first page of accounts; entries that do not decode are left out.
platform::Future<std::vector<UserModel>> loadManagedUsers(std::shared_ptr<VexoInstance> api, bool internal) {
    platform::QueryParameters query = {{"limit", {"500"}}, {"offset", {"0"}}, {"include", {"profile"}}};
    if (internal) query.push_back({"includeInternalAccounts", {"true"}});
    auto client = api->client();
    auto pending = client->get("/users", query);
    platform::Response r = co_await std::move(pending);
    std::vector<UserModel> out;
    const nlohmann::ordered_json* body = r.data.json();
    if (body == nullptr) co_return out;
    const nlohmann::ordered_json& list = body->is_object() && body->contains("data") ? (*body)["data"] : *body;
    if (!list.is_array()) co_return out;
    for (const auto& entry : list)
        platform::bestEffort("managed user entry", [&] { out.push_back(UserModel().userFromJson(entry)); });
    co_return out;
}

}  // namespace

const platform::FutureProviderFamily<std::vector<UserModel>, bool> managedUsersProvider(
    "managedUsersProvider",
    [](platform::Ref ref, bool internal) {
        return loadManagedUsers(ref.notifier(vexoInstanceProvider(std::nullopt)), internal);
    });

const platform::FutureProviderFamily<std::vector<AdminInviteModel>, std::string> inviteListProvider(
    "inviteListProvider",
    [](platform::Ref ref, std::string search) { return ref.read(userManagementServiceProvider)->listInvites(search); });

}  // namespace quorvane
