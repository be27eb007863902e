#pragma once
// The e-mail templates for the screens: the list, one template by id and
// the notifier through which the editor saves. Each is released once
// nothing watches it, and all of it is the session's.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/repositories/email_template/email_template_repository.h"
#include "platform/async/future.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<EmailTemplateRepository>> emailTemplateRepositoryProvider;
extern const platform::FutureProvider<std::vector<EmailTemplate>> emailTemplatesProvider;
extern const platform::FutureProviderFamily<std::optional<EmailTemplate>, std::string> emailTemplateProvider;

// Saves through the repository; the state is the last answer. A successful
// save has the list and that template load again. The answer reaches the
// caller even when the notifier was released meanwhile (its state and the
// providers are then left alone).
class EmailTemplateAction : public platform::AsyncNotifier<std::optional<EmailTemplateActionResponse>>,
                            public std::enable_shared_from_this<EmailTemplateAction> {
public:
    platform::Future<std::optional<EmailTemplateActionResponse>> build() override;
    platform::Future<EmailTemplateActionResponse> updateTemplate(std::string templateId, std::string name,
                                                                 std::string subject, std::string body,
                                                                 std::optional<std::string> preheader);
};

extern const platform::AsyncNotifierProvider<EmailTemplateAction> emailTemplateActionProvider;

}  // namespace quorvane
