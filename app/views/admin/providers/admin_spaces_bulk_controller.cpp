#include "app/views/admin/providers/admin_spaces_bulk_controller.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "app/api/vexo_instance.h"
#include "app/utils/json_fields.h"
#include "app/views/admin/providers/admin_spaces_list_provider.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::string textForm(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

std::int64_t wholeOrZero(const Json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    const std::string text = textForm(v);
    std::int64_t n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    return error == std::errc() && end == text.data() + text.size() ? n : 0;
}

// The first `count` characters of UTF-8 text.
std::string firstCharacters(const std::string& text, std::size_t count) {
    std::size_t i = 0, seen = 0;
    while (i < text.size() && seen < count) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        ++seen;
    }
    return text.substr(0, i);
}

std::vector<std::string> textsOf(const Json& answer, const char* key) {
    std::vector<std::string> out;
    auto it = answer.find(key);
    if (it == answer.end() || it->is_null()) return out;
    if (!it->is_array()) throw json_fields::JsonTypeError(key, "a list");
    for (const Json& v : *it) out.push_back(textForm(v));
    return out;
}

std::optional<std::string> errorTextOf(const Json& body) {
    if (!body.is_object()) return std::nullopt;
    auto it = body.find("error");
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

Json bodyOf(const platform::Response& r) {
    if (const Json* json = r.data.json()) return *json;
    if (const std::string* text = r.data.text()) return Json::parse(*text, nullptr, false);
    return Json();
}

}  // namespace

AdminSpacesPreflight AdminSpacesPreflight::fromAnswer(const Json& answer) {
    if (!answer.is_object()) throw AdminSpacesPreflightMissing();
    if (auto d = answer.find("destructive"); d != answer.end() && !d->is_null() && !d->is_boolean())
        throw json_fields::JsonTypeError("destructive", "a flag");
    auto p = answer.find("preflight");
    if (p == answer.end() || !p->is_object()) throw AdminSpacesPreflightMissing();
    const json_fields::KeyIndex keys(*p);
    const Json* can = json_fields::nonNull(keys, "can_proceed");
    if (can == nullptr) throw AdminSpacesPreflightMissing();
    AdminSpacesPreflight out;
    out.canProceed = json_fields::asFlag(*can, "can_proceed");
    if (const Json* total = json_fields::nonNull(keys, "total_child_rows"))
        out.totalChildRows = json_fields::asInteger(*total, "total_child_rows");
    if (const Json* reason = json_fields::nonNull(keys, "reason_if_blocked"))
        out.reasonIfBlocked = json_fields::asText(*reason, "reason_if_blocked");
    if (const Json* list = json_fields::nonNull(keys, "per_space")) {
        if (!list->is_array()) throw json_fields::JsonTypeError("per_space", "a list");
        for (const Json& entry : *list) {
            if (!entry.is_object()) throw json_fields::JsonTypeError("per_space", "a list of objects");
            AdminSpacesPerSpace line;
            if (auto id = entry.find("space_id"); id != entry.end() && !id->is_null()) line.spaceId = textForm(*id);
            if (auto counts = entry.find("child_row_counts"); counts != entry.end() && counts->is_object()) {
                for (const auto& [table, n] : counts->items()) line.relatedRows += wholeOrZero(n);
            }
            out.perSpace.push_back(std::move(line));
        }
    }
    return out;
}

Json adminSpacesBulkBody(std::string_view action, const std::vector<std::string>& ids, std::optional<bool> isPrivate,
                         std::optional<std::string> templateId) {
    Json body;
    body["action"] = std::string(action);
    body["space_ids"] = ids;
    if (templateId) body["template_id"] = *templateId;
    if (isPrivate) body["is_private"] = *isPrivate;
    return body;
}

Json adminSpacesPreflightBody(const std::vector<std::string>& ids) {
    Json body;
    body["action"] = "hard_delete";
    body["space_ids"] = ids;
    body["dry_run"] = true;
    return body;
}

std::string perSpaceBlastLineText(const AdminSpacesPerSpace& entry, std::optional<std::string> name) {
    const std::string id = firstCharacters(entry.spaceId, 8) + "\u2026";
    const std::string rows = std::to_string(entry.relatedRows) + " related row(s)";
    if (name && !name->empty()) return "\u2022 " + *name + " (" + id + "): " + rows;
    return "\u2022 " + id + ": " + rows;
}

AdminSpacesBulkOutcome adminSpacesBulkOutcome(std::string_view verb, std::size_t sent,
                                              const AdminSpacesBulkResult& result) {
    const std::size_t done = result.affectedIds.size();
    if (result.failedIds.empty() && done == sent)
        return {std::string(verb) + " " + std::to_string(done) + " space(s).", false};
    const std::size_t failed = result.failedIds.empty() ? sent - std::min(sent, done) : result.failedIds.size();
    return {std::string(verb) + " " + std::to_string(done) + " of " + std::to_string(sent) + " space(s); " +
                std::to_string(failed) + " failed.",
            true};
}

platform::Future<std::monostate> AdminSpacesBulkController::build() {
    return platform::Future<std::monostate>::ready(std::monostate{});
}

platform::Future<AdminSpacesPreflight> AdminSpacesBulkController::preflight(std::vector<std::string> ids) {
    auto client = ref().notifier(vexoInstanceProvider(std::nullopt))->client();
    auto pending = client->post("/admin/spaces/bulk", platform::RequestData::json(adminSpacesPreflightBody(ids)));
    platform::Response r = co_await std::move(pending);
    co_return AdminSpacesPreflight::fromAnswer(bodyOf(r));
}

platform::Future<AdminSpacesBulkResult> AdminSpacesBulkController::execute(std::string action,
                                                                           std::vector<std::string> ids,
                                                                           std::optional<bool> isPrivate,
                                                                           std::optional<std::string> templateId) {
    if (running_) {
        AdminSpacesBulkResult busy;
        busy.error = "Another bulk action is still running.";
        co_return busy;
    }
    auto self = shared_from_this();
    running_ = true;
    setState(platform::AsyncValue<std::monostate>::loading());
    auto client = ref().notifier(vexoInstanceProvider(std::nullopt))->client();
    const Json body = adminSpacesBulkBody(action, ids, isPrivate, std::move(templateId));
    std::optional<platform::Response> refused;
    std::exception_ptr failure;
    AdminSpacesBulkResult result;
    try {
        auto pending = client->post("/admin/spaces/bulk", platform::RequestData::json(body));
        platform::Response r = co_await std::move(pending);
        Json answer = bodyOf(r);
        if (answer.is_null()) answer = Json::object();
        if (!answer.is_object()) throw json_fields::JsonTypeError("bulk answer", "an object");
        result.affectedIds = textsOf(answer, "affected_ids");
        result.failedIds.clear();
        auto failed = answer.find("failed");
        if (failed != answer.end() && !failed->is_null()) {
            if (!failed->is_array()) throw json_fields::JsonTypeError("failed", "a list");
            for (const Json& f : *failed) {
                if (f.is_object() && f.contains("id")) result.failedIds.push_back(textForm(f["id"]));
                else if (f.is_object() && f.contains("space_id")) result.failedIds.push_back(textForm(f["space_id"]));
                else result.failedIds.push_back(textForm(f));
            }
        }
        result.auditLogIds = textsOf(answer, "audit_log_ids");
    } catch (const platform::VexoException& e) {
        if (e.type == platform::VexoExceptionType::cancel) failure = std::current_exception();
        else refused = e.response ? std::optional<platform::Response>(*e.response) : platform::Response{};
    } catch (...) {
        failure = std::current_exception();
    }
    self->running_ = false;
    if (self->mounted()) self->setState(platform::AsyncValue<std::monostate>::data(std::monostate{}));
    if (failure) std::rethrow_exception(failure);
    if (refused) {
        const int status = refused->statusCode;
        const Json answer = bodyOf(*refused);
        AdminSpacesBulkResult out;
        auto blocking = answer.is_object() ? answer.find("blocking_organizations") : answer.end();
        if (status == 400 && answer.is_object() && blocking != answer.end() && blocking->is_array()) {
            for (const Json& org : *blocking) {
                if (org.is_object() && org.value("organization_name", Json()).is_string())
                    out.blockingOrganizations.push_back(org["organization_name"].get<std::string>());
                else if (org.is_object() && org.contains("organization_id"))
                    out.blockingOrganizations.push_back(textForm(org["organization_id"]));
                else
                    out.blockingOrganizations.push_back(textForm(org));
            }
            out.error = errorTextOf(answer).value_or("Hard delete refused.");
        } else {
            out.error = errorTextOf(answer).value_or("Bulk action failed (HTTP " + std::to_string(status) + ").");
        }
        co_return out;
    }
    if (self->mounted()) self->ref().invalidate(adminSpacesListProvider);
    co_return result;
}

const platform::AsyncNotifierProvider<AdminSpacesBulkController> adminSpacesBulkControllerProvider(
    "adminSpacesBulkControllerProvider", platform::Lifetime::kept);

}  // namespace quorvane
