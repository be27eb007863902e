#include "app/services/assistant/ai_service.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "platform/state/providers.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

AIServiceImpl::AIServiceImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

platform::Future<int> AIServiceImpl::submitImageLabels(std::vector<Json> labels, std::string photoId) {
    auto api = api_;
    Json list = Json::array();
    for (auto& l : labels) list.push_back(std::move(l));
    platform::Options options;
    options.validateStatus = [](int status) { return status != 401; };
    auto pending = api->client()->post("/image-labels", platform::RequestData::json(Json{{"photoId", photoId}, {"labels", list}}),
                                       {}, options);
    platform::Response r = co_await std::move(pending);
    if (r.statusCode != 200) {
        throw ImageLabelsError("Unexpected response from /image-labels: status=" + std::to_string(r.statusCode));
    }
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_object() || !body->contains("written") || !(*body)["written"].is_number_integer()) {
        co_return 0;
    }
    co_return (*body)["written"].get<int>();
}

const platform::Provider<std::shared_ptr<AIService>> aiServiceProvider(
    "aiServiceProvider",
    [](platform::Ref ref) -> std::shared_ptr<AIService> {
        return std::make_shared<AIServiceImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
