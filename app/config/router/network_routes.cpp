#include "app/config/router/network_routes.h"

#include <algorithm>

#include "app/config/router/route_builders.h"
#include "app/utils/unicode_text.h"
#include "platform/async/best_effort.h"
#include "platform/router/router.h"

namespace quorvane {

using namespace platform;

namespace {

std::string trimmedText(const std::string& s) { return text::trim(s); }

}  // namespace

std::optional<NetworkQuery> NetworkQuery::fromQueryParameters(const std::map<std::string, std::string>& query) {
    auto get = [&](const char* key) -> std::optional<std::string> {
        auto it = query.find(key);
        if (it == query.end()) return std::nullopt;
        return it->second;
    };
    static const char* const attributes[] = {"residency", "school", "specialty", "city", "organization"};
    auto attribute = get("attribute");
    auto value = get("value");
    if (!attribute || !value) return std::nullopt;
    const char* const* found = std::find(std::begin(attributes), std::end(attributes), *attribute);
    if (found == std::end(attributes) || *attribute != *found) return std::nullopt;
    NetworkQuery q;
    q.attribute = *attribute;
    q.value = trimmedText(*value);
    if (q.value.empty()) return std::nullopt;
    auto state = get("state");
    std::string trimmedState = state ? trimmedText(*state) : std::string();
    if (q.attribute == "city" && trimmedState.empty()) return std::nullopt;
    if (!trimmedState.empty()) q.state = trimmedState;
    q.label = get("label");
    if (auto year = get("year")) {
        // Not a number: the query goes without a year.
        platform::bestEffort("network query year", [&] {
            std::size_t used = 0;
            int y = std::stoi(*year, &used);
            if (used == year->size()) q.year = y;
        });
    }
    q.title = get("title");
    return q;
}

std::string NetworkQuery::toLocation() const {
    QueryPairs pairs{{"attribute", attribute}, {"value", value}};
    if (label && !label->empty()) pairs.emplace_back("label", *label);
    if (year) pairs.emplace_back("year", std::to_string(*year));
    if (state) pairs.emplace_back("state", *state);
    if (title) pairs.emplace_back("title", *title);
    return Uri::parse("/people").withQuery(pairs).toString();
}

Future<std::any> pushNetworkRoster(Router& router, const NetworkQuery& query) {
    return router.push(query.toLocation());
}

std::vector<GoRoute> networkRoutes() {
    return {placeholderRoute("/people", "network-roster", "NetworkRosterPage", [](const RouterState& s) {
        auto q = NetworkQuery::fromQueryParameters(s.uri.queryParameters());
        return PageArguments{{"query", q ? q->toLocation() : "(none)"}};
    })};
}

}  // namespace quorvane
