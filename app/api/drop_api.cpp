#include "app/api/drop_api.h"

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/utils/json_fields.h"
#include "platform/http/vexo.h"
#include "platform/async/errors.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// The failure as the member reads it: the answer's "message" (else its
// "error_description"), else one of two fixed sentences.
[[noreturn]] void dropToException(std::exception_ptr failure) {
    const auto* e = platform::errorAs<platform::VexoException>(failure);
    if (!e) std::rethrow_exception(failure);
    const int status = e->statusCode();
    std::optional<std::string> error;
    std::optional<std::string> message;
    if (e->response)
        if (const Json* body = e->response->data.json(); body && body->is_object()) {
            error = json_fields::lenientText(json_fields::find(*body, "error"));
            message = json_fields::lenientText(json_fields::find(*body, "message"));
            if (!json_fields::find(*body, "message"))
                message = json_fields::lenientText(json_fields::find(*body, "error_description"));
        }
    if (!message)
        message = status != 0 ? "Something went wrong. Please try again." : "Could not reach Quorvane. Check your connection.";
    throw DropException(status, std::move(error), std::move(*message));
}

platform::Future<platform::Response> dropSend(std::shared_ptr<platform::Vexo> api, std::string method,
                                              std::string path, std::optional<Json> body,
                                              platform::QueryParameters query) {
    std::exception_ptr failure;
    std::optional<platform::Response> response;
    try {
        platform::RequestData data;
        if (body) data = platform::RequestData::json(*body);
        auto pending = api->request(std::move(method), std::move(path), std::move(data), std::move(query));
        response = co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) dropToException(failure);
    co_return std::move(*response);
}

const Json& dropObj(const platform::Response& r) {
    static const Json empty = Json::object();
    const Json* body = r.data.json();
    return body && body->is_object() ? *body : empty;
}

DropItem dropItemOf(const platform::Response& r) {
    const Json& body = dropObj(r);
    const Json* item = json_fields::find(body, "item");
    return DropItem::fromJson(item && item->is_object() ? *item : body);
}

// An empty id never leaves the device.
void dropRequireId(const std::string& id) {
    if (id.empty()) throw DropException(400, std::string("invalid_request"), "Something went wrong. Please try again.");
}

// A bodiless action on one item, answered with the item.
platform::Future<DropItem> dropItemAction(std::shared_ptr<platform::Vexo> api, std::string itemId,
                                          std::string (*path)(const std::string&)) {
    dropRequireId(itemId);
    auto pending = dropSend(api, "POST", path(itemId), std::nullopt, {});
    const platform::Response r = co_await std::move(pending);
    co_return dropItemOf(r);
}

}  // namespace

DropException::DropException(int status, std::optional<std::string> error, std::string message)
    : std::runtime_error("DropException(" + std::to_string(status) + ", " + error.value_or("null") + ")"),
      status(status),
      error(std::move(error)),
      message(std::move(message)) {}

platform::Future<std::vector<DropItem>> DropApi::inbox() {
    auto api = api_;
    auto pending = dropSend(api, "GET", "/api/drop/inbox", std::nullopt, {{"status", {"proposed"}}});
    const platform::Response r = co_await std::move(pending);
    std::vector<DropItem> items;
    const Json* list = json_fields::find(dropObj(r), "items");
    if (list && list->is_array())
        for (const Json& e : *list)
            if (e.is_object()) items.push_back(DropItem::fromJson(e));
    co_return items;
}

platform::Future<void> DropApi::confirm(std::string itemId, std::optional<Json> fields) {
    auto api = api_;
    dropRequireId(itemId);
    Json body = Json::object();
    if (fields && fields->is_object() && !fields->empty()) body["fields"] = *fields;
    auto pending = dropSend(api, "POST", Endpoints::dropItemConfirm(itemId), body, {});
    co_await std::move(pending);
}

platform::Future<DropItem> DropApi::retype(std::string itemId, DropItemType type) {
    auto api = api_;
    switch (type) {
        case DropItemType::clinicalImage:
        case DropItemType::radiograph:
        case DropItemType::patientRecord:
        case DropItemType::refused:
        case DropItemType::credential:
            throw std::invalid_argument("type: cannot retype to this");
        default:
            break;
    }
    dropRequireId(itemId);
    auto pending = dropSend(api, "POST", Endpoints::dropItemRetype(itemId), Json{{"type", dropWire(type)}}, {});
    const platform::Response r = co_await std::move(pending);
    co_return dropItemOf(r);
}

platform::Future<DropItem> DropApi::dismiss(std::string itemId) {
    return dropItemAction(api_, std::move(itemId), &Endpoints::dropItemDismiss);
}

platform::Future<DropItem> DropApi::undo(std::string itemId) {
    return dropItemAction(api_, std::move(itemId), &Endpoints::dropItemUndo);
}

platform::Future<std::vector<DropBatchConfirmEntry>> DropApi::confirmBatch(std::string batchId,
                                                                           std::vector<std::string> itemIds) {
    auto api = api_;
    dropRequireId(batchId);
    Json ids = Json::array();
    for (const auto& id : itemIds) ids.push_back(id);
    auto pending = dropSend(api, "POST", Endpoints::dropBatchConfirm(batchId), Json{{"item_ids", ids}}, {});
    const platform::Response r = co_await std::move(pending);
    std::vector<DropBatchConfirmEntry> out;
    const Json* list = json_fields::find(dropObj(r), "results");
    if (list && list->is_array())
        for (const Json& e : *list)
            if (e.is_object()) out.push_back(DropBatchConfirmEntry::fromJson(e));
    co_return out;
}

const platform::Provider<std::shared_ptr<DropApi>> dropApiProvider("dropApiProvider", [](platform::Ref ref) {
    return std::make_shared<DropApi>(ref.read(vexoInstanceProvider(std::nullopt)));
});

}  // namespace quorvane
