#include "app/repositories/credentials/ce_offerings_api.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/models/credential_vault/vault_json.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// Text fields read as the vault's: any value's text form, empty text as missing.
std::string ceText(const Json& json, const char* key) { return vault_json::strOr(vault_json::at(json, key)); }

std::optional<std::string> ceOptionalText(const Json& json, const char* key) {
    return vault_json::str(vault_json::at(json, key));
}

double ceHours(const Json& json) {
    auto it = json.find("hours");
    if (it == json.end()) return 0;
    if (it->is_number()) {
        const double v = it->get<double>();
        return std::isfinite(v) ? v : 0;
    }
    if (it->is_string()) {
        const std::string text = it->get<std::string>();
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (end != text.c_str() && *end == '\0' && std::isfinite(v)) return v;
    }
    return 0;
}

// Not an object counts as an empty one; an object holding only "data" as
// that object.
Json ceBody(const platform::Response& r) {
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_object()) return Json::object();
    if (body->size() == 1) {
        auto data = body->find("data");
        if (data != body->end() && data->is_object()) return *data;
    }
    return *body;
}

CeOffering ceOfferingIn(const Json& body) {
    auto offering = body.find("offering");
    if (offering == body.end() || !offering->is_object()) return CeOffering::fromJson(body);
    Json record = *offering;
    if (!record.contains("attendees")) {
        if (auto attendees = body.find("attendees"); attendees != body.end()) record["attendees"] = *attendees;
    }
    return CeOffering::fromJson(record);
}

platform::Options ceAnyStatus() {
    platform::Options o;
    o.validateStatus = [](int) { return true; };
    return o;
}

// The answer's body for a 2xx status; a CeOfferingsException otherwise.
platform::Future<Json> ceSend(platform::Future<platform::Response> request) {
    std::optional<platform::Response> answer;
    try {
        answer = co_await std::move(request);
    } catch (const platform::VexoException& e) {
        if (!e.response) throw CeOfferingsException(0, std::nullopt, std::nullopt);
        answer = *e.response;
    } catch (const CeOfferingsException&) {
        throw;
    } catch (...) {
        throw CeOfferingsException(0, std::nullopt, std::nullopt);
    }
    Json body = ceBody(*answer);
    if (answer->statusCode >= 200 && answer->statusCode < 300) co_return body;
    throw CeOfferingsException(answer->statusCode, ceOptionalText(body, "error"), ceOptionalText(body, "message"));
}

}  // namespace

bool CeOffering::attended(const std::string& userId) const {
    return std::any_of(attendees.begin(), attendees.end(),
                       [&](const CeOfferingAttendee& a) { return a.userId == userId; });
}

CeOffering CeOffering::fromJson(const Json& json) {
    CeOffering o;
    if (!json.is_object()) return o;
    o.id = ceText(json, "id");
    o.title = ceText(json, "title");
    o.sponsor = ceText(json, "sponsor");
    o.instructors = ceText(json, "instructors");
    o.location = ceOptionalText(json, "location");
    o.heldOn = ceText(json, "held_on");
    o.hours = ceHours(json);
    o.issuedAt = ceOptionalText(json, "issued_at");
    auto list = json.find("attendees");
    if (list != json.end() && list->is_array())
        for (const Json& entry : *list) {
            if (entry.is_string()) {
                o.attendees.push_back({entry.get<std::string>(), std::nullopt});
            } else if (entry.is_object()) {
                std::string id = ceText(entry, "user_id");
                if (!id.empty()) o.attendees.push_back({std::move(id), ceOptionalText(entry, "name")});
            }
        }
    return o;
}

CeOfferingsException::CeOfferingsException(int status, std::optional<std::string> errorCode,
                                           std::optional<std::string> serverMessage)
    : std::runtime_error("CeOfferingsException(" + std::to_string(status) + ", " + errorCode.value_or("null") + ")"),
      status(status),
      errorCode(std::move(errorCode)) {
    if (serverMessage && !serverMessage->empty()) message = *serverMessage;
    else if (this->errorCode && !this->errorCode->empty()) message = *this->errorCode;
    else if (status != 0) message = "Request failed (" + std::to_string(status) + ").";
    else message = "Could not reach Quorvane. Check your connection.";
}

bool CeOfferingsException::isUnavailable() const {
    return errorCode == std::optional<std::string>("credential_vault_unavailable") || (status == 503 && !errorCode);
}

std::string CeOfferingsException::userMessage() const {
    return isUnavailable() ? std::string("CE isn't available yet") : message;
}

std::string CeOfferingsApi::basePath(const std::string& spaceId) {
    return "/spaces/" + Endpoints::seg(spaceId) + "/ce_offerings";
}

platform::Future<std::vector<CeOffering>> CeOfferingsApi::list(std::string spaceId) {
    auto api = api_;
    auto sending = ceSend(api->client()->get(basePath(spaceId), {}, ceAnyStatus()));
    const Json body = co_await std::move(sending);
    std::vector<CeOffering> out;
    auto list = body.find("offerings");
    if (list != body.end() && list->is_array())
        for (const Json& entry : *list)
            if (entry.is_object()) out.push_back(CeOffering::fromJson(entry));
    co_return out;
}

platform::Future<CeOffering> CeOfferingsApi::get(std::string spaceId, std::string offeringId) {
    auto api = api_;
    auto sending =
        ceSend(api->client()->get(basePath(spaceId) + "/" + Endpoints::seg(offeringId), {}, ceAnyStatus()));
    const Json body = co_await std::move(sending);
    co_return ceOfferingIn(body);
}

platform::Future<CeOffering> CeOfferingsApi::create(std::string spaceId, Json body) {
    auto api = api_;
    auto sending =
        ceSend(api->client()->post(basePath(spaceId), platform::RequestData::json(std::move(body)), {}, ceAnyStatus()));
    const Json answer = co_await std::move(sending);
    co_return ceOfferingIn(answer);
}

platform::Future<void> CeOfferingsApi::setAttendees(std::string spaceId, std::string offeringId,
                                                    std::vector<std::string> userIds) {
    auto api = api_;
    Json ids = Json::array();
    for (std::string& id : userIds) ids.push_back(std::move(id));
    auto sending = ceSend(api->client()->put(basePath(spaceId) + "/" + Endpoints::seg(offeringId) + "/attendees",
                                             platform::RequestData::json(Json{{"user_ids", std::move(ids)}}), {},
                                             ceAnyStatus()));
    co_await std::move(sending);
}

platform::Future<CeOffering> CeOfferingsApi::issue(std::string spaceId, std::string offeringId) {
    auto api = api_;
    auto sending = ceSend(
        api->client()->post(basePath(spaceId) + "/" + Endpoints::seg(offeringId) + "/issue", {}, {}, ceAnyStatus()));
    const Json body = co_await std::move(sending);
    co_return ceOfferingIn(body);
}

platform::Future<std::string> CeOfferingsApi::certificateUrl(std::string spaceId, std::string offeringId,
                                                             std::string userId) {
    auto api = api_;
    auto sending = ceSend(api->client()->get(basePath(spaceId) + "/" + Endpoints::seg(offeringId) + "/attendees/" +
                                                 Endpoints::seg(userId) + "/certificate_url",
                                             {}, ceAnyStatus()));
    const Json body = co_await std::move(sending);
    co_return ceText(body, "url");
}

}  // namespace quorvane
