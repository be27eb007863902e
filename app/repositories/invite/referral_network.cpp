#include "app/repositories/invite/referral_network.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/api/vexo_instance.h"
#include "platform/async/best_effort.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

std::vector<UserModel> referralPeople(const Json& body, const char* key) {
    std::vector<UserModel> out;
    auto list = body.find(key);
    if (list == body.end() || !list->is_array()) return out;
    for (const Json& row : *list) {
        if (!row.is_object()) continue;
        // A row of the wrong shape is left out; the others still show.
        platform::bestEffort("a referral row", [&] {
            UserModel person = UserModel{}.userFromJson(row);
            if (person.id && !person.id->empty()) out.push_back(std::move(person));
        });
    }
    return out;
}

platform::Future<ReferralNetwork> fetchReferralNetwork(std::shared_ptr<VexoInstance> api) {
    platform::Response response;
    try {
        auto pending = api->client()->get("/users/me/referrals");
        response = co_await std::move(pending);
    } catch (const platform::VexoException& e) {
        if (e.statusCode() == 404) co_return ReferralNetwork{};
        throw;
    }
    const Json* body = response.data.json();
    co_return ReferralNetwork::fromJson(body ? *body : Json());
}

}  // namespace

bool ReferralNetwork::refersTo(const std::string& memberId) const {
    return std::any_of(referTo.begin(), referTo.end(), [&](const UserModel& m) { return m.id == memberId; });
}

ReferralNetwork ReferralNetwork::fromJson(const Json& body) {
    ReferralNetwork network;
    network.available = true;
    if (!body.is_object()) return network;
    network.referTo = referralPeople(body, "referTo");
    network.referredBy = referralPeople(body, "referredBy");
    return network;
}

const platform::FutureProvider<ReferralNetwork> referralNetworkProvider("referralNetworkProvider", [](platform::Ref ref) {
    return fetchReferralNetwork(ref.notifier(vexoInstanceProvider(std::nullopt)));
});

}  // namespace quorvane
