#include "app/config/router/network_routes.h"

#include <algorithm>
#include <functional>
#include <tuple>

#include "app/config/router/route_builders.h"
#include "app/utils/unicode_text.h"
#include "platform/async/best_effort.h"
#include "platform/base/hash.h"
#include "platform/router/router.h"

namespace quorvane {

using namespace platform;

namespace {

std::string trimmedText(const std::string& s) { return text::trim(s); }

}  // namespace

namespace {

constexpr std::string_view kNetworkAttributeNames[] = {"residency", "school", "specialty", "city", "organization"};

std::optional<std::string> nonEmpty(const std::optional<std::string>& s) {
    if (!s || s->empty()) return std::nullopt;
    return s;
}

}  // namespace

std::string_view networkAttributeName(NetworkAttribute attribute) {
    return kNetworkAttributeNames[static_cast<std::size_t>(attribute)];
}

std::optional<NetworkAttribute> networkAttributeFromName(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kNetworkAttributeNames); ++i)
        if (kNetworkAttributeNames[i] == name) return static_cast<NetworkAttribute>(i);
    return std::nullopt;
}

NetworkQuery NetworkQuery::residency(ResidencyProgram program, std::optional<int> year) {
    return {.attribute = NetworkAttribute::residency, .value = std::string(program.name()),
            .label = std::string(program.label()), .year = year};
}

NetworkQuery NetworkQuery::school(std::string schoolId, std::optional<std::string> schoolName, std::optional<int> year) {
    return {.attribute = NetworkAttribute::school, .value = std::move(schoolId), .label = std::move(schoolName),
            .year = year};
}

NetworkQuery NetworkQuery::specialty(JobPosition position) {
    return {.attribute = NetworkAttribute::specialty, .value = std::string(position.name()),
            .label = std::string(position.label()), .title = std::string(position.label())};
}

NetworkQuery NetworkQuery::city(std::string city, std::string state) {
    NetworkQuery q{.attribute = NetworkAttribute::city, .value = city, .label = city + ", " + state};
    q.state = std::move(state);
    return q;
}

NetworkQuery NetworkQuery::organization(std::string name, std::string id) {
    return {.attribute = NetworkAttribute::organization, .value = std::move(id), .label = std::move(name)};
}

std::optional<NetworkQuery> NetworkQuery::fromQueryParameters(const std::map<std::string, std::string>& query) {
    auto get = [&](const char* key) -> std::optional<std::string> {
        auto it = query.find(key);
        if (it == query.end()) return std::nullopt;
        return it->second;
    };
    auto attributeText = get("attribute");
    auto value = get("value");
    if (!attributeText || !value) return std::nullopt;
    auto attribute = networkAttributeFromName(*attributeText);
    if (!attribute) return std::nullopt;
    NetworkQuery q;
    q.attribute = *attribute;
    q.value = trimmedText(*value);
    if (q.value.empty()) return std::nullopt;
    auto state = get("state");
    std::string trimmedState = state ? trimmedText(*state) : std::string();
    if (q.attribute == NetworkAttribute::city && trimmedState.empty()) return std::nullopt;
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

std::string NetworkQuery::displayLabel() const {
    if (label) {
        std::string shown = trimmedText(*label);
        if (!shown.empty()) return shown;
    }
    switch (attribute) {
        case NetworkAttribute::residency: {
            auto program = ResidencyProgram::fromJson(value);
            if (!program || *program == ResidencyProgram::other) return "this program";
            return std::string(program->label());
        }
        case NetworkAttribute::school: return "this school";
        case NetworkAttribute::specialty: return std::string(JobPosition::fromJson(value).label());
        case NetworkAttribute::city: return state ? value + ", " + *state : value;
        case NetworkAttribute::organization: return "this organization";
    }
    return value;
}

QueryPairs NetworkQuery::toApiParameters(int offset) const {
    QueryPairs pairs{{"attribute", std::string(networkAttributeName(attribute))}, {"value", value}};
    if (year) pairs.emplace_back("year", std::to_string(*year));
    if (state) pairs.emplace_back("state", *state);
    if (title) pairs.emplace_back("title", *title);
    pairs.emplace_back("limit", "20");
    pairs.emplace_back("offset", std::to_string(offset));
    return pairs;
}

bool NetworkQuery::isSpecialtyCohort(JobPosition p) {
    return p != JobPosition::other && p != JobPosition::dentalStudent && p != JobPosition::dentalResident &&
           p != JobPosition::dentalStaff && p != JobPosition::aiDentalAssistant;
}

bool NetworkQuery::operator==(const NetworkQuery& o) const {
    return attribute == o.attribute && value == o.value && year == o.year && state == o.state && title == o.title;
}

bool NetworkQuery::operator<(const NetworkQuery& o) const {
    return std::tie(attribute, value, year, state, title) < std::tie(o.attribute, o.value, o.year, o.state, o.title);
}

std::size_t NetworkQuery::hash() const {
    auto optionalHash = [](const auto& v) {
        using V = typename std::decay_t<decltype(v)>::value_type;
        return v ? std::hash<V>{}(*v) : std::size_t{0x51};
    };
    std::size_t h = std::hash<int>{}(static_cast<int>(attribute));
    h = platform::hashCombine(h, std::hash<std::string>{}(value));
    h = platform::hashCombine(h, optionalHash(year));
    h = platform::hashCombine(h, optionalHash(state));
    return platform::hashCombine(h, optionalHash(title));
}

std::string toProviderArgText(const NetworkQuery& query) { return query.toLocation(); }

std::string NetworkQuery::toLocation() const {
    QueryPairs pairs{{"attribute", std::string(networkAttributeName(attribute))}, {"value", value}};
    if (nonEmpty(label)) pairs.emplace_back("label", *label);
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
