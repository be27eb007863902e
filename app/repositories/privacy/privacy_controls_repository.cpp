#include "app/repositories/privacy/privacy_controls_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kBlocksPath = "/users/me/blocks";

// Every status comes back as an answer; the caller decides.
platform::Options privacyStatuses() {
    platform::Options options;
    options.validateStatus = [](int status) { return status != 401; };
    options.followRedirects = false;
    return options;
}

}  // namespace

PrivacyControlsException::PrivacyControlsException(int s)
    : std::runtime_error("privacy controls request failed with status " + std::to_string(s)), status(s) {}

PrivacyControlsRepositoryImpl::PrivacyControlsRepositoryImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

platform::Future<std::vector<BlockedMember>> PrivacyControlsRepositoryImpl::blockedMembers() {
    auto api = api_;
    auto pending = api->client()->get(kBlocksPath);
    platform::Response response = co_await std::move(pending);
    std::vector<BlockedMember> out;
    const Json* body = response.data.json();
    if (body == nullptr || !body->is_object()) co_return out;
    auto data = body->find("data");
    if (data == body->end() || !data->is_array()) co_return out;
    for (const Json& entry : *data) {
        if (!entry.is_object()) continue;
        auto id = entry.find("id");
        if (id == entry.end() || !id->is_string() || id->get<std::string>().empty()) continue;
        out.push_back(BlockedMember{id->get<std::string>()});
    }
    co_return out;
}

platform::Future<void> PrivacyControlsRepositoryImpl::block(std::string memberId) {
    auto api = api_;
    Json body = Json::object();
    body["userId"] = memberId;
    auto pending = api->client()->post(kBlocksPath, platform::RequestData::json(body), {}, privacyStatuses());
    platform::Response response = co_await std::move(pending);
    if (response.statusCode != 200 && response.statusCode != 201) throw PrivacyControlsException(response.statusCode);
}

platform::Future<void> PrivacyControlsRepositoryImpl::unblock(std::string memberId) {
    auto api = api_;
    auto pending = api->client()->del(std::string(kBlocksPath) + "/" + Endpoints::seg(memberId), {}, {},
                                      privacyStatuses());
    platform::Response response = co_await std::move(pending);
    const int s = response.statusCode;
    if (s != 200 && s != 204 && s != 404) throw PrivacyControlsException(s);
}

std::vector<std::string> blockedMemberIds(const std::vector<BlockedMember>& members) {
    std::vector<std::string> ids;
    ids.reserve(members.size());
    for (const auto& m : members) ids.push_back(m.id);
    return ids;
}

platform::Future<std::vector<std::string>> loadBlockedMemberIds(platform::Ref ref) {
    auto repository = ref.watch(privacyControlsRepositoryProvider);
    return repository->blockedMembers().then(
        [](const std::vector<BlockedMember>& members) { return blockedMemberIds(members); });
}

const platform::Provider<std::shared_ptr<PrivacyControlsRepository>> privacyControlsRepositoryProvider(
    "privacyControlsRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<PrivacyControlsRepository> {
        return std::make_shared<PrivacyControlsRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::autoDispose);

}  // namespace quorvane
