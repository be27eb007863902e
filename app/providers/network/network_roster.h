#pragma once
// One network roster as the backend answers it: its people, a page at a
// time, and whether the signed-in member is listed in it.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/config/router/records/network.h"
#include "app/models/user/user_model.h"

namespace quorvane {

// An answer of the roster that cannot be read.
class NetworkRosterFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct NetworkPerson {
    UserModel user;
    std::optional<int> matchYear;  // the class year in the matched programme or school

    // Throws NetworkRosterFormatError for a value of the wrong type.
    static NetworkPerson fromJson(const nlohmann::ordered_json& json);
    bool operator==(const NetworkPerson&) const = default;
};

struct NetworkRosterState {
    std::vector<NetworkPerson> people;
    int total = 0;
    std::optional<int> nextOffset;
    bool viewerDiscoverable = false;
    bool available = true;
    bool isLoadingMore = false;
    bool loadMoreFailed = false;

    struct Changes {
        std::optional<std::vector<NetworkPerson>> people;
        std::optional<int> total;
        std::optional<int> nextOffset;
        bool clearNextOffset = false;
        std::optional<bool> viewerDiscoverable;
        std::optional<bool> isLoadingMore;
        std::optional<bool> loadMoreFailed;
    };
    // `available` never changes once an answer was read.
    NetworkRosterState copyWith(Changes changes) const;
    bool operator==(const NetworkRosterState&) const = default;
};

// Nothing counts as an empty answer. Throws NetworkRosterFormatError.
NetworkRosterState parseNetworkRosterResponse(const nlohmann::ordered_json* body);

// The preference that remembers a member dismissed the discovery prompt.
std::string networkPromptDismissedKey(const std::string& memberId);

}  // namespace quorvane
