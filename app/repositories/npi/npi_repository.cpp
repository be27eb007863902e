#include "app/repositories/npi/npi_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/core/errors/developer_log.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/unicode_text.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

std::optional<std::string> flatText(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    std::string t = text::trim(it->is_string() ? it->get<std::string>() : it->dump());
    if (t.empty()) return std::nullopt;
    return t;
}

std::string joinFilled(std::initializer_list<const std::optional<std::string>*> parts) {
    std::string out;
    for (const auto* p : parts) {
        if (!*p) continue;
        std::string t = text::trim(**p);
        if (t.empty()) continue;
        if (!out.empty()) out += ' ';
        out += t;
    }
    return out;
}

// The error text of a body: its "error" member, or the body's own text.
std::optional<std::string> errorTextOf(const platform::ResponseData& data) {
    if (const Json* j = data.json()) {
        if (j->is_object()) {
            auto e = j->find("error");
            if (e != j->end() && !e->is_null()) return e->is_string() ? e->get<std::string>() : e->dump();
            return std::nullopt;
        }
        if (j->is_string() && !j->get<std::string>().empty()) return j->get<std::string>();
        return std::nullopt;
    }
    if (const std::string* t = data.text(); t && !t->empty()) return *t;
    return std::nullopt;
}

void npiLog(const std::string& line) { DeveloperLog::write(LogLevel::debug, "[NpiRepository] " + line); }

}  // namespace

std::string toString(NpiLookupStatus status) {
    switch (status) {
        case NpiLookupStatus::found: return "NpiLookupStatus.found";
        case NpiLookupStatus::notFound: return "NpiLookupStatus.notFound";
        case NpiLookupStatus::unavailable: return "NpiLookupStatus.unavailable";
    }
    return "NpiLookupStatus.unavailable";
}

NpiProviderInfo NpiProviderInfo::fromJson(const Json& json) {
    NpiProviderInfo i;
    if (!json.is_object()) return i;
    i.npi = flatText(json, "npi").value_or("");
    i.firstName = flatText(json, "firstName");
    i.middleName = flatText(json, "middleName");
    i.lastName = flatText(json, "lastName");
    i.credential = flatText(json, "credential");
    i.specialty = flatText(json, "specialty");
    i.city = flatText(json, "city");
    i.state = flatText(json, "state");
    i.practiceName = flatText(json, "practiceName");
    i.practiceAddress1 = flatText(json, "practiceAddress1");
    i.practiceAddress2 = flatText(json, "practiceAddress2");
    i.practicePostalCode = flatText(json, "practicePostalCode");
    i.practicePhone = flatText(json, "practicePhone");
    i.enumerationDate = flatText(json, "enumerationDate");
    i.lastUpdated = flatText(json, "lastUpdated");
    if (auto a = json.find("isActive"); a != json.end() && a->is_boolean()) i.isActive = a->get<bool>();
    return i;
}

std::optional<std::string> NpiProviderInfo::prefillFirstName() const {
    std::string out = joinFilled({&firstName, &middleName});
    if (out.empty()) return std::nullopt;
    return out;
}

std::string NpiProviderInfo::fullName() const {
    const std::optional<std::string> first = prefillFirstName();
    return joinFilled({&first, &lastName});
}

bool NpiProviderInfo::hasPracticeLocation() const {
    auto filled = [](const std::optional<std::string>& v) { return v && !v->empty(); };
    return filled(practiceAddress1) && filled(city) && filled(state);
}

NpiLookupException::NpiLookupException(std::optional<int> code, std::optional<std::string> text)
    : std::runtime_error(text && !text->empty()
                             ? *text
                             : "NPI lookup failed (HTTP " + (code ? std::to_string(*code) : std::string("null")) + ")"),
      statusCode(code),
      message(std::move(text)) {}

NpiRepositoryImpl::NpiRepositoryImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

NpiLookupResult NpiRepositoryImpl::readBody(const Json* body) {
    if (body == nullptr || !body->is_object()) return {NpiLookupStatus::unavailable, std::nullopt};
    const Json* record = body;
    if (auto data = body->find("data"); data != body->end() && data->is_object()) record = &*data;
    if (auto s = record->find("success"); s != record->end() && s->is_boolean() && !s->get<bool>())
        return {NpiLookupStatus::unavailable, std::nullopt};
    if (auto f = record->find("found"); f != record->end() && f->is_boolean() && !f->get<bool>())
        return {NpiLookupStatus::notFound, std::nullopt};
    NpiProviderInfo info = NpiProviderInfo::fromJson(*record);
    if (info.fullName().empty()) return {NpiLookupStatus::notFound, std::nullopt};
    return {NpiLookupStatus::found, std::move(info)};
}

platform::Future<std::optional<NpiLookupResult>> NpiRepositoryImpl::lookupNpi(std::string npi) {
    const std::string digits = text::digitsOf(npi);
    npiLog("lookup " + digits);
    std::optional<platform::Response> response;
    std::exception_ptr failure;
    std::optional<int> refusedStatus;
    std::optional<std::string> refusedText;
    try {
        auto pending = api_->client()->get(Endpoints::publicNpiLookup(digits));
        response = co_await std::move(pending);
    } catch (const platform::VexoException& e) {
        if (e.response) {
            refusedStatus = e.response->statusCode;
            refusedText = errorTextOf(e.response->data);
        } else {
            failure = std::current_exception();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        npiLog("no answer for " + digits);
        SentryService::instance().captureException(failure, reportHint("NpiRepository", "lookupNpi()"));
        co_return std::nullopt;
    }
    if (response) {
        npiLog("status " + std::to_string(response->statusCode));
        if (response->statusCode == 200) co_return readBody(response->data.json());
        refusedStatus = response->statusCode;
        refusedText = errorTextOf(response->data);
    }
    if (refusedStatus == 404) co_return NpiLookupResult{NpiLookupStatus::unavailable, std::nullopt};
    throw NpiLookupException(refusedStatus, refusedText);
}

const platform::Provider<std::shared_ptr<NpiRepository>> npiRepositoryProvider(
    "npiRepositoryProvider", [](platform::Ref ref) -> std::shared_ptr<NpiRepository> {
        return std::make_shared<NpiRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    });

}  // namespace quorvane
