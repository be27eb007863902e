#include "app/services/digest_clicks/digest_clicks_wiring.h"

#include <nlohmann/json.hpp>

#include <memory>

#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/digest_clicks/digest_clicks.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

platform::Future<void> postDigestClick(std::shared_ptr<VexoInstance> api, DigestClick click) {
    // Not retried, not reported.
    auto pending = api->client()->post(
        "/api/digest/clicked",
        platform::RequestData::json(nlohmann::ordered_json{{"digestId", click.dg}, {"section", click.s}}));
    auto settling = platform::settled(std::move(pending), "digest click");
    co_await std::move(settling);
}

}  // namespace

DigestClickSender vexoDigestClickSender(std::shared_ptr<VexoInstance> api) {
    return [api](const DigestClick& click) { return postDigestClick(api, click); };
}

const platform::Provider<std::monostate> digestClickWiringProvider(
    "digestClickWiringProvider", [](platform::Ref ref) {
        auto api = ref.notifier(vexoInstanceProvider(std::nullopt));
        auto sender = std::make_shared<const DigestClickSender>(vexoDigestClickSender(api));
        std::weak_ptr<platform::Preferences> prefs = ref.read(sharedPreferencesProvider);
        auto member = [prefs]() -> std::optional<std::string> {
            auto held = prefs.lock();
            return held ? currentUid(*held) : std::nullopt;
        };
        digestClicks().setMemberReader(member);
        digestClicks().attach(sender, member());
        ref.onDispose([sender] { digestClicks().detach(sender); });
        return std::monostate{};
    });

}  // namespace quorvane
