#pragma once
// The people search of discovery: the filter state the discover page writes
// (free text, positions, dental schools) and the paged search over the
// backend's member search. Every change of the filters searches again from
// the first page.
#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/user/user_model.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

class VexoInstance;

struct DiscoverSearchFilters {
    std::string query;
    std::vector<std::string> positions;  // JobPosition names
    std::vector<std::string> schoolIds;

    bool hasAnyChipFilter() const { return !positions.empty() || !schoolIds.empty(); }
    bool hasAnyFilter() const;
    bool operator==(const DiscoverSearchFilters&) const = default;
};

class DiscoverSearchFiltersController : public platform::Notifier<DiscoverSearchFilters> {
public:
    DiscoverSearchFilters build() override { return {}; }
    void setQuery(const std::string& query);
    void setPositions(const std::vector<std::string>& positions);
    void setSchoolIds(const std::vector<std::string>& schoolIds);
    void clearChipFilters();
    void clearAll();
};

struct UserSearchResult {
    std::vector<UserModel> users;
    std::optional<std::string> nextCursor;
    // Member id to the backend's distance tier.
    std::map<std::string, std::string> distanceTiers;
    bool operator==(const UserSearchResult&) const = default;
};

// One row of the search answer read into a member; its distance tier, when
// it has one, goes into `tiers`.
UserModel userFromSearchRow(const nlohmann::ordered_json& row, std::map<std::string, std::string>& tiers);

class UserSearchController : public platform::AsyncNotifier<UserSearchResult>,
                             public std::enable_shared_from_this<UserSearchController> {
public:
    platform::Future<UserSearchResult> build() override;
    // Appends the next page when there is one; one page at a time.
    platform::Future<void> loadMore();

    static constexpr int pageSize = 20;

private:
    platform::Future<UserSearchResult> fetchPage(std::optional<std::string> cursor);

    std::shared_ptr<VexoInstance> api_;
    std::optional<std::string> cursor_;
    std::vector<UserModel> users_;
    std::map<std::string, std::string> tiers_;
    std::optional<DiscoverSearchFilters> filters_;
    bool loadingMore_ = false;
};

// Both dropped when nothing watches them.
extern const platform::NotifierProvider<DiscoverSearchFiltersController> discoverSearchFiltersControllerProvider;
extern const platform::AsyncNotifierProvider<UserSearchController> userSearchControllerProvider;

}  // namespace quorvane
