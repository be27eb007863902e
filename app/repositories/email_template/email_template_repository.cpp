#include "app/repositories/email_template/email_template_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/errors.h"
#include "platform/http/url.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::Future;
using platform::Response;

constexpr const char* kTemplatesPath = "/api/admin/emails/templates";

void reportTemplateFailure(std::exception_ptr error, const char* function) {
    SentryService::instance().captureException(std::move(error), reportHint("EmailTemplateRepository", function));
}

// A failure reaches error reporting unless the answer merely said no or
// the request was cancelled (a sign-out).
void reportUnlessRefused(std::exception_ptr error, const char* function) {
    if (platform::errorAs<EmailTemplateLoadError>(error)) return;
    if (const auto* e = platform::errorAs<platform::VexoException>(error); e && e->type == platform::VexoExceptionType::cancel)
        return;
    reportTemplateFailure(std::move(error), function);
}

// {"success": true, "data": ...} with status 200: the data.
const Json& templateData(const Response& response) {
    const Json* body = response.data.json();
    if (response.statusCode != 200)
        throw EmailTemplateLoadError("the templates answered " + std::to_string(response.statusCode));
    if (body == nullptr || !body->is_object()) throw EmailTemplateDecodeError("the answer is not an object");
    auto success = body->find("success");
    if (success == body->end() || !success->is_boolean() || !success->get<bool>())
        throw EmailTemplateLoadError("the answer does not say success");
    auto data = body->find("data");
    if (data == body->end() || data->is_null()) throw EmailTemplateDecodeError("the answer has no data");
    return *data;
}

// The sentence a refusal carries, else the failure's own text.
std::string updateFailureText(const std::exception_ptr& error) {
    if (const auto* refused = platform::errorAs<platform::VexoException>(error)) {
        const Json* body = refused->response ? refused->response->data.json() : nullptr;
        if (body && body->is_object())
            for (const char* key : {"error", "message"})
                if (auto it = body->find(key); it != body->end() && it->is_string() && !it->get<std::string>().empty())
                    return it->get<std::string>();
    }
    return platform::describeError(error);
}

}  // namespace

EmailTemplateRepositoryImpl::EmailTemplateRepositoryImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

std::string EmailTemplateRepositoryImpl::templatePath(const std::string& templateId) {
    if (templateId.empty() || templateId == "." || templateId == "..")
        throw EmailTemplateIdError("not a template id");
    return std::string(kTemplatesPath) + "/" + platform::encodeUriComponent(templateId);
}

Future<std::vector<EmailTemplate>> EmailTemplateRepositoryImpl::getTemplates() {
    try {
        auto getting = api_->client()->get(kTemplatesPath);
        Response response = co_await std::move(getting);
        const Json& data = templateData(response);
        if (!data.is_object()) throw EmailTemplateDecodeError("\"data\" is not an object");
        auto list = data.find("templates");
        if (list == data.end() || !list->is_array()) throw EmailTemplateDecodeError("\"templates\" is not a list");
        std::vector<EmailTemplate> out;
        out.reserve(list->size());
        // One record that cannot be read fails the list.
        for (const Json& element : *list) out.push_back(EmailTemplate::fromJson(element));
        co_return out;
    } catch (...) {
        reportUnlessRefused(std::current_exception(), "getTemplates()");
        throw;
    }
}

Future<std::optional<EmailTemplate>> EmailTemplateRepositoryImpl::getTemplate(std::string templateId) {
    try {
        auto getting = api_->client()->get(templatePath(templateId));
        Response response = co_await std::move(getting);
        co_return EmailTemplate::fromJson(templateData(response));
    } catch (const platform::VexoException& e) {
        if (e.statusCode() == 404) co_return std::nullopt;
        reportUnlessRefused(std::current_exception(), "getTemplate()");
        throw;
    } catch (...) {
        reportUnlessRefused(std::current_exception(), "getTemplate()");
        throw;
    }
}

Future<EmailTemplateActionResponse> EmailTemplateRepositoryImpl::updateTemplate(std::string templateId, std::string name,
                                                                               std::string subject, std::string body,
                                                                               std::optional<std::string> preheader) {
    try {
        Json sent{{"name", name}, {"subject", subject}, {"body", body}};
        if (preheader) sent["preheader"] = *preheader;
        auto putting = api_->client()->put(templatePath(templateId), platform::RequestData::json(std::move(sent)));
        Response response = co_await std::move(putting);
        if (response.statusCode != 200)
            co_return EmailTemplateActionResponse::failure("Failed to update template (" +
                                                           std::to_string(response.statusCode) + ")");
        const Json* answer = response.data.json();
        if (answer == nullptr) throw EmailTemplateDecodeError("the answer is not an object");
        co_return EmailTemplateActionResponse::fromJson(*answer);
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        reportUnlessRefused(error, "updateTemplate()");
        co_return EmailTemplateActionResponse::failure("Error updating template: " + updateFailureText(error));
    }
}

}  // namespace quorvane
