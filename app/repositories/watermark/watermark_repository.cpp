#include "app/repositories/watermark/watermark_repository.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "platform/async/errors.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kUnreachable = "Could not reach Quorvane. Check your connection and try again.";

platform::Options markAnyStatus() {
    platform::Options o;
    o.validateStatus = [](int) { return true; };
    return o;
}

// No answer at all: a time-out, a lost connection, a cancellation.
bool noAnswer(const std::exception_ptr& error) {
    const auto* vexo = platform::errorAs<platform::VexoException>(error);
    return vexo != nullptr && !vexo->response;
}

Json positionConfig() { return Json{{"position", "bottom_right"}}; }

// Sends one write and reads its answer: `okA` or `okB` is a success.
platform::Future<WatermarkWriteResult> markWrite(platform::Future<platform::Response> sending, int okA, int okB) {
    std::exception_ptr failure;
    try {
        auto r = co_await std::move(sending);
        if (r.statusCode == okA || r.statusCode == okB) co_return WatermarkWriteResult{true, std::nullopt};
        co_return watermarkRefusal(r.statusCode, r.data.json());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!noAnswer(failure)) std::rethrow_exception(failure);
    co_return WatermarkWriteResult{false, std::string(kUnreachable)};
}

}  // namespace

WatermarkWriteResult watermarkRefusal(int status, const Json* body) {
    WatermarkWriteResult result;
    if (body != nullptr && body->is_object()) {
        for (const char* key : {"message", "error"}) {
            auto it = body->find(key);
            if (it == body->end() || it->is_null()) continue;
            result.message = it->is_string() ? it->get<std::string>() : it->dump();
            break;
        }
    }
    if (!result.message)
        result.message = status == 404 || status == 503 ? "Custom watermarks are not available yet."
                                                        : "That did not work. Please try again.";
    return result;
}

platform::Future<std::vector<WatermarkAsset>> WatermarkRepository::listWatermarks() {
    auto loading = fetchCatalog();
    const WatermarkCatalog catalog = co_await std::move(loading);
    co_return catalog.marks;
}

platform::Future<WatermarkCatalog> WatermarkRepositoryImpl::fetchCatalog() {
    auto api = api_;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->get("/watermarks", {}, markAnyStatus());
        auto r = co_await std::move(pending);
        if (r.statusCode != 200) co_return WatermarkCatalog{};
        const Json* body = r.data.json();
        co_return body == nullptr ? WatermarkCatalog{{}, std::nullopt, true} : WatermarkCatalog::fromJson(*body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!noAnswer(failure)) std::rethrow_exception(failure);
    co_return WatermarkCatalog{};
}

platform::Future<WatermarkWriteResult> WatermarkRepositoryImpl::createTextMark(std::string text) {
    auto api = api_;
    Json body{{"ownerType", "user"}, {"kind", "text"}, {"text", text}, {"config", positionConfig()}};
    auto sending = api->client()->post("/watermarks", platform::RequestData::json(std::move(body)), {}, markAnyStatus());
    auto writing = markWrite(std::move(sending), 200, 201);
    co_return co_await std::move(writing);
}

platform::Future<WatermarkWriteResult> WatermarkRepositoryImpl::createImageMark(std::string name,
                                                                                std::vector<std::uint8_t> png) {
    auto api = api_;
    gchar* encoded = g_base64_encode(png.data(), png.size());
    std::string base64(encoded);
    g_free(encoded);
    Json body{{"name", name},
              {"ownerType", "user"},
              {"kind", "image"},
              {"pngBase64", std::move(base64)},
              {"config", positionConfig()}};
    auto sending = api->client()->post("/watermarks", platform::RequestData::json(std::move(body)), {}, markAnyStatus());
    auto writing = markWrite(std::move(sending), 200, 201);
    co_return co_await std::move(writing);
}

platform::Future<WatermarkWriteResult> WatermarkRepositoryImpl::deleteMark(std::string markId) {
    auto api = api_;
    auto sending = api->client()->del(Endpoints::watermarkById(markId), {}, {}, markAnyStatus());
    auto writing = markWrite(std::move(sending), 200, 204);
    co_return co_await std::move(writing);
}

platform::Future<WatermarkWriteResult> WatermarkRepositoryImpl::setDefault(std::optional<std::string> markId) {
    auto api = api_;
    Json body{{"watermarkId", markId ? Json(*markId) : Json(nullptr)}};
    auto sending =
        api->client()->patch("/users/me/default-watermark", platform::RequestData::json(std::move(body)), {}, markAnyStatus());
    // A 204 saved the default as well.
    auto writing = markWrite(std::move(sending), 200, 204);
    co_return co_await std::move(writing);
}

platform::Future<WatermarkWriteResult> WatermarkRepositoryImpl::setSpaceApproval(std::string markId, bool approved) {
    auto api = api_;
    auto sending = api->client()->patch(Endpoints::watermarkApproval(markId),
                                        platform::RequestData::json(Json{{"approved", approved}}), {}, markAnyStatus());
    auto writing = markWrite(std::move(sending), 200, 200);
    co_return co_await std::move(writing);
}

const platform::Provider<std::shared_ptr<WatermarkRepository>> watermarkRepositoryProvider(
    "watermarkRepositoryProvider", [](platform::Ref ref) -> std::shared_ptr<WatermarkRepository> {
        return std::make_shared<WatermarkRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    });

const platform::FutureProvider<WatermarkCatalog> watermarkCatalogProvider(
    "watermarkCatalogProvider",
    [](platform::Ref ref) {
        std::shared_ptr<WatermarkRepository> repository = ref.watch(watermarkRepositoryProvider);
        return repository->fetchCatalog();
    },
    platform::Lifetime::autoDispose);

const platform::FutureProvider<std::vector<WatermarkAsset>> exportWatermarkOptionsProvider(
    "exportWatermarkOptionsProvider",
    [](platform::Ref ref) -> platform::Future<std::vector<WatermarkAsset>> {
        std::shared_ptr<WatermarkRepository> repository = ref.watch(watermarkRepositoryProvider);
        auto listing = repository->listWatermarks();
        std::vector<WatermarkAsset> marks = co_await std::move(listing);
        std::vector<WatermarkAsset> offered;
        for (WatermarkAsset& m : marks)
            if (!m.isBuiltIn() && !m.isSystem) offered.push_back(std::move(m));
        co_return offered;
    },
    platform::Lifetime::autoDispose);

}  // namespace quorvane
