#include "app/repositories/email_template/email_template_providers.h"

#include "app/api/vexo_instance.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<EmailTemplateRepository>> emailTemplateRepositoryProvider(
    "emailTemplateRepositoryProvider", [](platform::Ref ref) -> std::shared_ptr<EmailTemplateRepository> {
        return std::make_shared<EmailTemplateRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    });

const platform::FutureProvider<std::vector<EmailTemplate>> emailTemplatesProvider(
    "emailTemplatesProvider", [](platform::Ref ref) { return ref.watch(emailTemplateRepositoryProvider)->getTemplates(); });

const platform::FutureProviderFamily<std::optional<EmailTemplate>, std::string> emailTemplateProvider(
    "emailTemplateProvider", [](platform::Ref ref, std::string templateId) {
        return ref.watch(emailTemplateRepositoryProvider)->getTemplate(std::move(templateId));
    });

const platform::AsyncNotifierProvider<EmailTemplateAction> emailTemplateActionProvider("emailTemplateActionProvider",
                                                                                       platform::Lifetime::autoDispose);

platform::Future<std::optional<EmailTemplateActionResponse>> EmailTemplateAction::build() {
    return platform::makeReadyFuture(std::optional<EmailTemplateActionResponse>());
}

platform::Future<EmailTemplateActionResponse> EmailTemplateAction::updateTemplate(std::string templateId,
                                                                                  std::string name, std::string subject,
                                                                                  std::string body,
                                                                                  std::optional<std::string> preheader) {
    std::shared_ptr<EmailTemplateRepository> repository = ref().read(emailTemplateRepositoryProvider);
    platform::ProviderContainer& container = ref().container();
    std::weak_ptr<EmailTemplateAction> weak = weak_from_this();
    setState(State::loading());
    auto saving = repository->updateTemplate(templateId, std::move(name), std::move(subject), std::move(body),
                                             std::move(preheader));
    EmailTemplateActionResponse answer = co_await std::move(saving);
    auto self = weak.lock();
    // A released notifier (the page went, or the member signed out) leaves
    // the state and the providers alone.
    if (!self || !self->mounted()) co_return answer;
    self->setValue(answer);
    if (answer.success) {
        container.invalidate(emailTemplatesProvider.def());
        container.invalidate(emailTemplateProvider(templateId).def());
    }
    co_return answer;
}

}  // namespace quorvane
