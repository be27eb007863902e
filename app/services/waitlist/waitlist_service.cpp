#include "app/services/waitlist/waitlist_service.h"

#include <nlohmann/json.hpp>

#include "app/utils/unicode_text.h"
#include "platform/http/vexo.h"

namespace quorvane {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace {

constexpr const char* kCheckPath = "/public/waitlist";

// The answer of a 2xx: "available" when a flag, false when absent or null,
// true for any other shape.
bool availableFrom(const platform::Response& response) {
    const ordered_json* body = response.data.json();
    if (!body || !body->is_object()) return true;
    auto it = body->find("available");
    if (it == body->end() || it->is_null()) return false;
    if (!it->is_boolean()) return true;
    return it->get<bool>();
}

platform::QueryParameters checkQueryOf(const std::optional<std::string>& email = std::nullopt) {
    platform::QueryParameters query;
    query.emplace_back("check_email", std::vector<std::string>{"1"});
    if (email) query.emplace_back("email", std::vector<std::string>{*email});
    return query;
}

platform::QueryParameters emailQueryOf(const std::string& email) {
    platform::QueryParameters query;
    query.emplace_back("email", std::vector<std::string>{email});
    return query;
}

platform::RequestData checkBody(const std::string& email) { return ordered_json{{"email", email}}; }

// A repeated lookup: its answer as above, true on any failure.
platform::Future<bool> lookup(std::shared_ptr<platform::Vexo> client, std::string path,
                              platform::QueryParameters query) {
    try {
        platform::Future<platform::Response> answered = client->get(std::move(path), std::move(query));
        platform::Response response = co_await std::move(answered);
        co_return availableFrom(response);
    } catch (...) {
        co_return true;
    }
}

platform::Future<bool> check(std::shared_ptr<platform::Vexo> client, std::string address) {
    // Queries are built by plain functions and every awaited future is named
    // first: g++ 12 mishandles braced lists and temporaries around co_await.
    platform::QueryParameters checkQuery = checkQueryOf();
    platform::QueryParameters repeatQuery = checkQueryOf(address);
    platform::QueryParameters fallbackQuery = emailQueryOf(address);
    int refusedWith = 0;
    try {
        platform::Future<platform::Response> answered = client->post(kCheckPath, checkBody(address), checkQuery);
        platform::Response response = co_await std::move(answered);
        co_return availableFrom(response);
    } catch (const platform::VexoException& error) {
        if (error.type != platform::VexoExceptionType::badResponse) co_return true;
        refusedWith = error.statusCode();
    } catch (...) {
        co_return true;
    }
    if (refusedWith == 400) co_return false;
    if (refusedWith != 405 && refusedWith != 404) co_return true;
    platform::Future<bool> repeated = refusedWith == 405
                                          ? lookup(client, kCheckPath, repeatQuery)
                                          : lookup(client, WaitlistService::kCheckEmailFallbackPath, fallbackQuery);
    bool available = co_await std::move(repeated);
    co_return available;
}

}  // namespace

WaitlistService::WaitlistService(std::string apiBaseUrl) {
    platform::BaseOptions options;
    options.baseUrl = std::move(apiBaseUrl);
    options.headers.set("Content-Type", "application/json");
    options.timeouts = {10s, platform::Duration(0), 10s};
    client_ = platform::Vexo::create(std::move(options));
}

platform::Future<bool> WaitlistService::checkEmailAvailability(std::string email) {
    return check(client_, text::trim(email));
}

}  // namespace quorvane
