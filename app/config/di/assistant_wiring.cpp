#include "app/config/di/feature_wiring.h"

#include "app/api/ai/ai_api_providers.h"
#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/veska_chat/controller/veska_chat_controller.h"
#include "app/views/veska_chat/controller/veska_intent.h"
#include "app/views/launcher/launcher_model.h"
#include "app/views/veska_chat/components/ask_veska_button.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

AiFailureReport assistantFailuresToErrorReporting() {
    return [](std::exception_ptr error, platform::sentry::Hint hint) {
        SentryService::instance().captureException(std::move(error), std::move(hint));
    };
}

// The launcher's history follows the conversation's session list while it
// is shown, refreshes through the controller and hands intents to the
// assistant page.
std::shared_ptr<LauncherAssistant> launcherAssistantOverConversation(platform::Ref ref) {
    auto assistant = std::make_shared<LauncherAssistant>();
    platform::ProviderContainer* container = &ref.container();
    std::weak_ptr<LauncherAssistant> weak = assistant;
    assistant->follow = [container, weak]() -> std::function<void()> {
        auto following = std::make_shared<platform::ProviderSubscription>(platform::listen(
            *container, veskaChatControllerProvider,
            [weak](const VeskaChatState* before, const VeskaChatState& now) {
                if (before && before->sessions == now.sessions) return;
                if (auto a = weak.lock()) a->setSessions(now.sessions);
            },
            true));
        return [following] { following->close(); };
    };
    assistant->refresh = [container] {
        auto refreshing = platform::notifier(*container, veskaChatControllerProvider)->refreshSessions();
        (void)refreshing;
    };
    assistant->requestIntent = [container](const VeskaIntent& intent) {
        platform::notifier(*container, pendingVeskaIntentProvider)->request(intent);
    };
    assistant->showAskVeskaSheet = [](Gtk::Widget& context, const std::string& caseId,
                                      const std::optional<std::string>& seedPrompt) {
        return showAskVeskaSheet(context, caseId, seedPrompt);
    };
    return assistant;
}

}  // namespace

// The tools and plans cells, reporting their failures to the error-reporting
// service, and the launcher's side of the conversation.
void wireAssistant(FeatureWiring& wiring) {
    wiring.overrides.push_back(launcherAssistantProvider.overrideWith(launcherAssistantOverConversation));
    wiring.overrides.push_back(aiToolsApiProvider.overrideWith([](platform::Ref ref) {
        return aiToolsApi(ref.notifier(vexoInstanceProvider(std::nullopt)), assistantFailuresToErrorReporting());
    }));
    wiring.overrides.push_back(aiPlansApiProvider.overrideWith([](platform::Ref ref) {
        return aiPlansApi(ref.notifier(vexoInstanceProvider(std::nullopt)), assistantFailuresToErrorReporting());
    }));
}

}  // namespace quorvane
