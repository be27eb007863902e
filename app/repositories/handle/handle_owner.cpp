#include "app/repositories/handle/handle_owner.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {

platform::Future<std::optional<HandleOwner>> resolveHandleOwner(std::shared_ptr<VexoInstance> api, std::string handle) {
    platform::Options options;
    options.validateStatus = [](int status) { return (status >= 200 && status < 300) || status == 404; };
    auto pending = api->client()->get(Endpoints::publicHandle(handle), {}, options);
    platform::Response response = co_await std::move(pending);
    if (response.statusCode == 404) co_return std::nullopt;
    const nlohmann::ordered_json* body = response.data.json();
    if (body == nullptr || !body->is_object()) co_return std::nullopt;
    auto data = body->find("data");
    const nlohmann::ordered_json& owner = data != body->end() && data->is_object() ? *data : *body;
    HandleOwner out;
    if (auto t = owner.find("type"); t != owner.end() && t->is_string()) out.type = t->get<std::string>();
    if (auto i = owner.find("id"); i != owner.end() && i->is_string()) out.id = i->get<std::string>();
    if (out.id.empty()) co_return std::nullopt;
    co_return out;
}

}  // namespace quorvane
