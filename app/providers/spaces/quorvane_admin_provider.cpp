#include "app/providers/spaces/quorvane_admin_provider.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/flavors.h"
#include "app/providers/user/current_user_controller.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {

std::string quorvaneAdminPath(const std::string& memberId) { return "/admin/users/" + Endpoints::seg(memberId); }

namespace {

platform::Future<bool> lookUp(platform::Ref ref) {
    auto pendingMember = ref.watchFuture(currentUserControllerProvider);
    std::optional<UserModel> member = co_await std::move(pendingMember);
    if (!member || !member->id || !member->isQuorvaneTeam.value_or(false)) co_return false;
    std::shared_ptr<platform::Vexo> sso = containerSignOnClient(ref);
    platform::Response answer;
    try {
        auto pendingAnswer = sso->get(quorvaneAdminPath(*member->id),
                                      {{"applicationId", {EnvConfig::quorvaneApplicationId()}}});
        answer = co_await std::move(pendingAnswer);
    } catch (const platform::VexoException& e) {
        if (e.statusCode() == 403) co_return false;
        throw;
    }
    if (answer.statusCode == 403) co_return false;
    if (answer.statusCode != 200) throw std::runtime_error("administrator check answered " + std::to_string(answer.statusCode));
    const nlohmann::ordered_json* body = answer.data.json();
    if (!body || !body->is_object()) throw std::runtime_error("administrator check answered no object");
    auto it = body->find("isQuorvaneAdmin");
    co_return it != body->end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

const platform::FutureProvider<bool> isQuorvaneAdminProvider("isQuorvaneAdminProvider",
                                                             [](platform::Ref ref) { return lookUp(ref); });

const platform::FutureProvider<bool> canCreateSpaceProvider("canCreateSpaceProvider", [](platform::Ref ref) {
    return ref.watchFuture(isQuorvaneAdminProvider);
});

}  // namespace quorvane
