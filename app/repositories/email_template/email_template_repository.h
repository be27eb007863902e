#pragma once
// Administrators list, read and edit the e-mail templates over the shared
// REST client. A read that fails (no answer, a status outside 2xx, an
// answer that does not say success, a record that cannot be read) fails,
// so the pages show an error with Retry rather than an empty list or "not
// found"; transport and decoding failures are reported first. A template
// the server does not know (404) reads as none. An edit never fails: a
// failure is an answer with `success` false.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/repositories/email_template/email_template.h"
#include "platform/async/future.h"

namespace quorvane {

class VexoInstance;

// An id that cannot name a template (empty, "." or ".."): refused before
// any request.
class EmailTemplateIdError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// An answer that does not say success; not reported.
class EmailTemplateLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EmailTemplateRepository {
public:
    virtual ~EmailTemplateRepository() = default;
    virtual platform::Future<std::vector<EmailTemplate>> getTemplates() = 0;
    virtual platform::Future<std::optional<EmailTemplate>> getTemplate(std::string templateId) = 0;
    // "preheader" is sent only when given; given empty, it clears the stored one.
    virtual platform::Future<EmailTemplateActionResponse> updateTemplate(std::string templateId, std::string name,
                                                                         std::string subject, std::string body,
                                                                         std::optional<std::string> preheader) = 0;
};

class EmailTemplateRepositoryImpl : public EmailTemplateRepository {
public:
    explicit EmailTemplateRepositoryImpl(std::shared_ptr<VexoInstance> api);

    platform::Future<std::vector<EmailTemplate>> getTemplates() override;
    platform::Future<std::optional<EmailTemplate>> getTemplate(std::string templateId) override;
    platform::Future<EmailTemplateActionResponse> updateTemplate(std::string templateId, std::string name,
                                                                 std::string subject, std::string body,
                                                                 std::optional<std::string> preheader) override;

    // The template's path: the id as one encoded segment; throws EmailTemplateIdError.
    static std::string templatePath(const std::string& templateId);

private:
    std::shared_ptr<VexoInstance> api_;
};

}  // namespace quorvane
