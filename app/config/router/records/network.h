#pragma once
// The people roster and the query it shows.
#include <any>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/enums/job_position.h"
#include "app/models/enums/residency_program.h"
#include "platform/async/future.h"
#include "platform/router/route.h"

namespace platform {
class Router;
}

namespace quorvane {

// What a roster is about; each travels as its name.
enum class NetworkAttribute { residency, school, specialty, city, organization };

std::string_view networkAttributeName(NetworkAttribute attribute);
// The attribute spelt exactly so, or none.
std::optional<NetworkAttribute> networkAttributeFromName(std::string_view name);

struct NetworkQuery {
    NetworkAttribute attribute = NetworkAttribute::school;
    std::string value;
    std::optional<std::string> label;
    std::optional<int> year;
    std::optional<std::string> state;
    std::optional<std::string> title;

    static NetworkQuery residency(ResidencyProgram program, std::optional<int> year = std::nullopt);
    static NetworkQuery school(std::string schoolId, std::optional<std::string> schoolName = std::nullopt,
                               std::optional<int> year = std::nullopt);
    static NetworkQuery specialty(JobPosition position);
    static NetworkQuery city(std::string city, std::string state);
    static NetworkQuery organization(std::string name, std::string id);

    static std::optional<NetworkQuery> fromQueryParameters(const std::map<std::string, std::string>& query);
    std::string toLocation() const;
    // How the list is named on screen.
    std::string displayLabel() const;
    // The list request's query parameters for the page at `offset`; the label is never sent.
    std::vector<std::pair<std::string, std::string>> toApiParameters(int offset) const;
    // Whether members of `position` form a roster of their own.
    static bool isSpecialtyCohort(JobPosition position);

    // The label takes no part: two links to one list share it.
    bool operator==(const NetworkQuery& other) const;
    bool operator<(const NetworkQuery& other) const;
    std::size_t hash() const;
};

// The family's argument text.
std::string toProviderArgText(const NetworkQuery& query);

// Pushes (not goes to) the roster of `query`.
platform::Future<std::any> pushNetworkRoster(platform::Router& router, const NetworkQuery& query);

}  // namespace quorvane

template <>
struct std::hash<quorvane::NetworkQuery> {
    std::size_t operator()(const quorvane::NetworkQuery& q) const noexcept { return q.hash(); }
};
