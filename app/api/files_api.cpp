#include "app/api/files_api.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/utils/json_fields.h"
#include "app/utils/unicode_text.h"
#include "platform/http/vexo.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kUnreadableDocument = "The document could not be read.";

// A failed call as FilesApiException, its message from the answer's
// "message", else its "error", when either is text.
[[noreturn]] void rethrowAsFilesApiException(std::exception_ptr failure) {
    const auto* e = platform::errorAs<platform::VexoException>(failure);
    if (!e) std::rethrow_exception(failure);
    std::string message = "Request failed";
    if (e->response)
        if (const Json* body = e->response->data.json(); body && body->is_object())
            for (const char* key : {"message", "error"}) {
                auto it = body->find(key);
                if (it != body->end() && it->is_string()) {
                    message = it->get<std::string>();
                    break;
                }
            }
    throw FilesApiException(e->statusCode(), std::move(message));
}

platform::Future<platform::Response> filesSend(std::shared_ptr<platform::Vexo> api, std::string method,
                                               std::string path, platform::RequestData data,
                                               platform::QueryParameters query) {
    std::exception_ptr failure;
    std::optional<platform::Response> response;
    try {
        auto pending = api->request(std::move(method), std::move(path), std::move(data), std::move(query));
        response = co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) rethrowAsFilesApiException(failure);
    co_return std::move(*response);
}

DocumentModel decodeDocument(const platform::Response& r) {
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_object()) throw FilesApiException(r.statusCode, kUnreadableDocument);
    try {
        return DocumentModel::fromJson(*body);
    } catch (const json_fields::JsonTypeError&) {
        throw FilesApiException(r.statusCode, kUnreadableDocument);
    }
}

// GET or DELETE of one document; an empty id never leaves the device.
platform::Future<platform::Response> documentCall(std::shared_ptr<platform::Vexo> api, std::string method,
                                                  std::string id) {
    if (id.empty()) throw FilesApiException(400, "Invalid request");
    auto pending = filesSend(api, std::move(method), Endpoints::document(id), {}, {});
    co_return co_await std::move(pending);
}

}  // namespace

FilesApiException::FilesApiException(int status, std::string message)
    : std::runtime_error("FilesApiException(" + std::to_string(status) + "): " + message),
      status(status),
      message(std::move(message)) {}

platform::Future<std::vector<DocumentModel>> FilesApi::listDocuments(std::optional<ArtifactKind> kind,
                                                                     std::optional<std::string> query) {
    auto api = api_;
    platform::QueryParameters params;
    if (kind) params.push_back({"kind", {std::string(kind->wire())}});
    if (query) {
        const std::string trimmed = text::trim(*query);
        if (!trimmed.empty()) params.push_back({"q", {trimmed}});
    }
    params.push_back({"limit", {"50"}});
    auto pending = filesSend(api, "GET", "/documents", {}, std::move(params));
    const platform::Response r = co_await std::move(pending);
    std::vector<DocumentModel> out;
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_object()) co_return out;
    auto list = body->find("documents");
    if (list == body->end() || !list->is_array()) co_return out;
    for (const Json& e : *list) {
        if (!e.is_object()) continue;
        // One unreadable document leaves the others on the shelf.
        platform::bestEffort("files document decoding", [&] { out.push_back(DocumentModel::fromJson(e)); });
    }
    co_return out;
}

platform::Future<DocumentModel> FilesApi::createDocument(std::string body, std::optional<std::string> caseId,
                                                         ArtifactKind kind, ArtifactSource source, std::string title) {
    auto api = api_;
    Json sent{{"title", title}, {"body", body}, {"kind", kind.wire()}, {"source", source.wire()}};
    if (caseId) sent["case_id"] = *caseId;
    auto pending = filesSend(api, "POST", "/documents", platform::RequestData::json(sent), {});
    const platform::Response r = co_await std::move(pending);
    co_return decodeDocument(r);
}

platform::Future<DocumentModel> FilesApi::getDocument(std::string id) {
    auto pending = documentCall(api_, "GET", std::move(id));
    const platform::Response r = co_await std::move(pending);
    co_return decodeDocument(r);
}

platform::Future<void> FilesApi::deleteDocument(std::string id) {
    auto pending = documentCall(api_, "DELETE", std::move(id));
    co_await std::move(pending);
}

const platform::Provider<std::shared_ptr<FilesApi>> filesApiProvider(
    "filesApiProvider", [](platform::Ref ref) {
        return std::make_shared<FilesApi>(ref.read(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
