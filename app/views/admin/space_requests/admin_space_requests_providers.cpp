#include "app/views/admin/space_requests/admin_space_requests_providers.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "app/api/vexo_instance.h"
#include "app/utils/json_fields.h"
#include "platform/async/errors.h"
#include "platform/http/vexo_exception.h"
#include "platform/router/uri.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using Requests = std::vector<SpaceRequestModel>;

Json spaceRequestsBodyOf(const platform::Response& r) {
    if (const Json* json = r.data.json()) return *json;
    if (const std::string* text = r.data.text()) return Json::parse(*text, nullptr, false);
    return Json();
}

std::optional<std::string> spaceRequestsErrorText(const Json& body) {
    if (!body.is_object()) return std::nullopt;
    auto it = body.find("error");
    if (it == body.end() || it->is_null()) return std::nullopt;
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// The message of a transport failure: the answer's "error", else the
// failure's own message, else "Network error".
std::string spaceRequestsFailureText(const platform::VexoException& e) {
    if (e.response)
        if (auto error = spaceRequestsErrorText(spaceRequestsBodyOf(*e.response))) return *error;
    if (!e.message.empty()) return e.message;
    return "Network error";
}

std::string spaceRequestPath(const std::string& id) { return "/admin/space_requests/" + platform::encodeComponent(id); }

platform::Future<Requests> loadAdminSpaceRequests(std::shared_ptr<platform::Vexo> client, AdminSpaceRequestsQuery q) {
    platform::QueryParameters query{{"status", {q.status}},
                                    {"limit", {std::to_string(q.limit)}},
                                    {"offset", {std::to_string(q.offset)}}};
    auto pending = client->get("/admin/space_requests", std::move(query));
    platform::Response r = co_await std::move(pending);
    const Json body = spaceRequestsBodyOf(r);
    if (body.is_null()) throw std::logic_error("space_requests list returned an empty body");
    co_return decodeAdminSpaceRequests(body);
}

}  // namespace

std::string toProviderArgText(const AdminSpaceRequestsQuery& q) {
    return "AdminSpaceRequestsQuery(status: " + q.status + ", limit: " + std::to_string(q.limit) +
           ", offset: " + std::to_string(q.offset) + ")";
}

Requests decodeAdminSpaceRequests(const Json& body) {
    if (!body.is_object()) throw json_fields::JsonTypeError("space requests answer", "an object");
    auto data = body.find("data");
    if (data == body.end() || data->is_null()) return {};
    if (!data->is_object()) throw json_fields::JsonTypeError("data", "an object");
    auto requests = data->find("requests");
    if (requests == data->end() || requests->is_null()) return {};
    if (!requests->is_array()) throw json_fields::JsonTypeError("requests", "a list");
    Requests out;
    out.reserve(requests->size());
    for (const Json& r : *requests) out.push_back(SpaceRequestModel::fromJson(r));
    return out;
}

const platform::FutureProviderFamily<Requests, AdminSpaceRequestsQuery> adminSpaceRequestsListProvider(
    "adminSpaceRequestsListProvider", [](platform::Ref ref, AdminSpaceRequestsQuery q) {
        return loadAdminSpaceRequests(ref.notifier(vexoInstanceProvider(std::nullopt))->client(), std::move(q));
    });

std::optional<std::string> readApprovedSpaceId(const Json* body) {
    if (body == nullptr || !body->is_object()) return std::nullopt;
    auto take = [](const Json& level) -> std::optional<std::string> {
        auto it = level.find("spaceId");
        if (it == level.end() || it->is_null()) it = level.find("space_id");
        if (it != level.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
        return std::nullopt;
    };
    if (auto id = take(*body)) return id;
    auto data = body->find("data");
    if (data != body->end() && data->is_object()) return take(*data);
    return std::nullopt;
}

platform::Future<std::optional<SpaceRequestModel>> AdminSpaceRequestsAction::build() {
    co_return std::nullopt;
}

platform::Future<std::optional<SpaceRequestModel>> AdminSpaceRequestsAction::patchStatus(
    std::string id, std::string status, std::optional<std::string> notes) {
    using State = platform::AsyncValue<std::optional<SpaceRequestModel>>;
    auto self = shared_from_this();
    platform::ProviderContainer& container = ref().container();
    setState(State::loading());
    auto client = ref().notifier(vexoInstanceProvider(std::nullopt))->client();
    Json body{{"status", status}};
    if (notes) body["notes"] = *notes;
    std::string failure;
    try {
        auto pending = client->patch(spaceRequestPath(id), platform::RequestData::json(body));
        platform::Response r = co_await std::move(pending);
        const Json answer = spaceRequestsBodyOf(r);
        auto data = answer.is_object() ? answer.find("data") : answer.end();
        if (r.statusCode == 200 && answer.is_object() && data != answer.end() && data->is_object()) {
            SpaceRequestModel updated = SpaceRequestModel::fromJson(*data);
            if (self->mounted()) self->setState(State::data(updated));
            platform::invalidateFamily(container, adminSpaceRequestsListProvider);
            co_return updated;
        }
        failure = spaceRequestsErrorText(answer).value_or("Update failed (" + std::to_string(r.statusCode) + ")");
    } catch (const platform::VexoException& e) {
        if (e.type == platform::VexoExceptionType::cancel) throw;
        failure = spaceRequestsFailureText(e);
    }
    if (self->mounted()) self->setState(State::error(std::make_exception_ptr(std::runtime_error(failure))));
    co_return std::nullopt;
}

platform::Future<AdminSpaceRequestApproval> AdminSpaceRequestsAction::approve(std::string id) {
    using State = platform::AsyncValue<std::optional<SpaceRequestModel>>;
    auto self = shared_from_this();
    platform::ProviderContainer& container = ref().container();
    setState(State::loading());
    auto client = ref().notifier(vexoInstanceProvider(std::nullopt))->client();
    std::string failure;
    try {
        auto pending = client->post(spaceRequestPath(id) + "/approve");
        platform::Response r = co_await std::move(pending);
        const Json answer = spaceRequestsBodyOf(r);
        if (r.statusCode == 200 || r.statusCode == 201) {
            if (self->mounted()) self->setState(State::data(std::nullopt));
            platform::invalidateFamily(container, adminSpaceRequestsListProvider);
            co_return AdminSpaceRequestApproval{.approved = true,
                                                .spaceId = readApprovedSpaceId(answer.is_null() ? nullptr : &answer)};
        }
        failure = spaceRequestsErrorText(answer).value_or("Approve failed (" + std::to_string(r.statusCode) + ")");
    } catch (const platform::VexoException& e) {
        if (e.type == platform::VexoExceptionType::cancel) throw;
        failure = spaceRequestsFailureText(e);
    }
    if (self->mounted()) self->setState(State::error(std::make_exception_ptr(std::runtime_error(failure))));
    co_return AdminSpaceRequestApproval{};
}

const platform::AsyncNotifierProvider<AdminSpaceRequestsAction> adminSpaceRequestsActionProvider(
    "adminSpaceRequestsActionProvider", platform::Lifetime::autoDispose);

std::optional<std::string> adminSpaceRequestsActionError(const platform::AsyncValue<std::optional<SpaceRequestModel>>& v) {
    if (!v.hasError()) return std::nullopt;
    return platform::describeError(v.error());
}

}  // namespace quorvane
