#include "app/views/admin/providers/admin_spaces_list_provider.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "app/api/vexo_instance.h"
#include "platform/async/errors.h"
#include "platform/async/owned.h"
#include "platform/async/worker_pool.h"
#include "platform/base/ascii.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {
namespace {

using Spaces = std::vector<AdminSpaceModel>;

// One thread: the directory comes whole and the UI needs the other cores.
platform::WorkerPool& decodeWorker() {
    static platform::WorkerPool workers(1);
    return workers;
}

platform::Future<Spaces> loadDirectory(std::shared_ptr<platform::Vexo> client) {
    std::optional<std::string> failure;
    try {
        platform::Options asText;
        asText.responseType = platform::ResponseType::text;
        auto pendingResponse = client->get("/admin/spaces", {}, asText);
        platform::Response r = co_await std::move(pendingResponse);
        const std::string* text = r.data.text();
        if (text == nullptr || text->empty()) co_return Spaces{};
        auto pendingDecode = decodeWorker().run([bytes = *text] { return platform::Owned(decodeAdminSpaces(bytes)); });
        platform::Owned<Spaces> decoded = co_await std::move(pendingDecode);
        co_return std::move(decoded.value);
    } catch (const platform::VexoException& e) {
        if (e.type == platform::VexoExceptionType::cancel) throw;
        const std::string* body = e.response ? e.response->data.text() : nullptr;
        failure = adminSpacesLoadFailure(e.response ? e.response->statusCode : 0, body ? *body : std::string_view());
    }
    throw std::runtime_error(*failure);
}

}  // namespace

Spaces decodeAdminSpaces(std::string_view bytes) {
    if (platform::asciiTrim(bytes).empty()) return {};
    const nlohmann::ordered_json body = nlohmann::ordered_json::parse(bytes);
    if (!body.is_object()) return {};
    auto data = body.find("data");
    if (data == body.end() || !data->is_array()) return {};
    Spaces out;
    out.reserve(data->size());
    for (const auto& element : *data) out.push_back(AdminSpaceModel::fromJson(element));
    return out;
}

std::string adminSpacesLoadFailure(int status, std::string_view body) {
    std::string message = "Failed to load admin spaces (HTTP " + std::to_string(status) + ")";
    const auto parsed = nlohmann::ordered_json::parse(body, nullptr, false);
    if (parsed.is_object()) {
        auto error = parsed.find("error");
        if (error != parsed.end() && error->is_string()) message += ": " + error->get<std::string>();
    }
    return message;
}

const platform::FutureProvider<Spaces> adminSpacesListProvider(
    "adminSpacesListProvider",
    [](platform::Ref ref) { return loadDirectory(ref.notifier(vexoInstanceProvider(std::nullopt))->client()); },
    platform::Lifetime::autoDispose);

}  // namespace quorvane
