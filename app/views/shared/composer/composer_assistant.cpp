#include "app/views/shared/composer/composer_assistant.h"

#include "app/views/veska_chat/controller/veska_chat_controller.h"
#include "app/views/veska_chat/components/veska_effort_pill.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

class VeskaComposerAssistant final : public ComposerAssistant {
public:
    explicit VeskaComposerAssistant(platform::ProviderContainer& container) : container_(container) {}

    platform::Future<void> sendMessageStreaming(std::string text) override {
        return controller()->sendMessageStreaming(std::move(text));
    }
    platform::Future<void> stopGenerating() override { return controller()->stopGenerating(); }
    void pinCase(std::string caseId, std::string caseTitle) override {
        controller()->pinCase(std::move(caseId), std::move(caseTitle));
    }
    void unpinCase() override { controller()->unpinCase(); }
    ComposerPinnedCase pinnedCase() const override {
        const VeskaChatState& s = controller()->current();
        return {s.pinnedCaseId, s.pinnedCaseTitle};
    }
    bool isAnswering() const override { return platform::read(container_, veskaIsProcessingProvider); }
    void watch(Gtk::Widget& owner, std::function<void()> changed) override {
        platform::ProviderBinding::watch(owner, container_, veskaIsProcessingProvider, [changed](bool) { changed(); });
        platform::ProviderBinding::watch(owner, container_, veskaChatControllerProvider,
                                         [changed](const VeskaChatState&) { changed(); });
    }
    Gtk::Widget* makeEffortControl() override { return Gtk::make_managed<VeskaEffortPill>(container_); }

private:
    std::shared_ptr<VeskaChatController> controller() const {
        return platform::notifier(container_, veskaChatControllerProvider);
    }
    platform::ProviderContainer& container_;
};

}  // namespace

const platform::Provider<std::shared_ptr<ComposerAssistant>> composerAssistantProvider(
    "composerAssistantProvider",
    [](platform::Ref ref) -> std::shared_ptr<ComposerAssistant> {
        return std::make_shared<VeskaComposerAssistant>(ref.container());
    });

}  // namespace quorvane
