#include "app/repositories/user/member_list_decoding.h"

#include <nlohmann/json.hpp>

#include "app/utils/json_fields.h"
#include "platform/async/worker_pool.h"

namespace quorvane {

std::vector<UserModel> decodeMemberList(std::string_view bytes) {
    const json_fields::Json body = json_fields::Json::parse(bytes);
    const json_fields::Json& list = json_fields::dataOrBare(body);
    if (!list.is_array()) return {};
    std::vector<UserModel> out;
    out.reserve(list.size());
    for (const json_fields::Json& element : list) out.push_back(UserModel{}.userFromJson(element));
    return out;
}

platform::Future<std::vector<UserModel>> decodeMemberListOnWorker(std::string bytes) {
    // One thread: pages arrive one after another, and the member list must
    // not take the cores the UI needs.
    static platform::WorkerPool workers(1);
    return workers.run([bytes = std::move(bytes)] { return decodeMemberList(bytes); });
}

}  // namespace quorvane
