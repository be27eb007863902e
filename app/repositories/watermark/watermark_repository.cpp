#include "app/repositories/watermark/watermark_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

platform::Options markAnyStatus() {
    platform::Options o;
    o.validateStatus = [](int) { return true; };
    return o;
}

}  // namespace

platform::Future<WatermarkCatalog> WatermarkRepository::catalog() {
    auto api = api_;
    auto pending = api->client()->get("/watermarks");
    auto r = co_await std::move(pending);
    const Json* body = r.data.json();
    if (body == nullptr) throw std::runtime_error("watermark catalogue is not JSON");
    co_return WatermarkCatalog::fromJson(*body);
}

platform::Future<WatermarkWriteResult> WatermarkRepository::setSpaceApproval(bool approved, std::string markId) {
    auto api = api_;
    WatermarkWriteResult result;
    try {
        auto pending = api->client()->patch(Endpoints::watermarkApproval(markId),
                                            platform::RequestData::json(Json{{"approved", approved}}), {},
                                            markAnyStatus());
        auto r = co_await std::move(pending);
        if (r.statusCode == 200) {
            result.success = true;
            co_return result;
        }
        const Json* body = r.data.json();
        for (const char* key : {"message", "error"}) {
            if (result.message || body == nullptr || !body->is_object()) break;
            auto it = body->find(key);
            if (it != body->end() && it->is_string() && !it->get<std::string>().empty()) result.message = it->get<std::string>();
        }
        if (!result.message) result.message = "That did not work. Please try again.";
    } catch (...) {
        result = {false, std::string("Could not reach Quorvane. Check your connection and try again.")};
    }
    co_return result;
}

const platform::Provider<std::shared_ptr<WatermarkRepository>> watermarkRepositoryProvider(
    "watermarkRepositoryProvider", [](platform::Ref ref) {
        return std::make_shared<WatermarkRepository>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    });

const platform::FutureProvider<WatermarkCatalog> watermarkCatalogProvider(
    "watermarkCatalogProvider",
    [](platform::Ref ref) {
        std::shared_ptr<WatermarkRepository> repository = ref.watch(watermarkRepositoryProvider);
        return repository->catalog();
    },
    platform::Lifetime::autoDispose);

const platform::FutureProvider<std::vector<WatermarkAsset>> exportWatermarkOptionsProvider(
    "exportWatermarkOptionsProvider", [](platform::Ref ref) -> platform::Future<std::vector<WatermarkAsset>> {
        auto loading = ref.watchFuture(watermarkCatalogProvider);
        const WatermarkCatalog catalog = co_await std::move(loading);
        co_return catalog.marks;
    },
    platform::Lifetime::autoDispose);

}  // namespace quorvane
