#include "app/providers/user/search/user_search_controller.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/models/enums/job_position.h"
#include "app/models/photo/photo_model.h"
#include "platform/async/event_loop.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::Future;

std::optional<std::string> textAt(const Json& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

platform::QueryParameters queryFor(const DiscoverSearchFilters& filters, const std::optional<std::string>& cursor) {
    platform::QueryParameters query;
    const std::string q = platform::asciiTrim(filters.query);
    if (!q.empty()) query.push_back({"q", {q}});
    if (!filters.positions.empty()) query.push_back({"position", filters.positions});
    if (!filters.schoolIds.empty()) query.push_back({"school_id", filters.schoolIds});
    if (cursor && !cursor->empty()) query.push_back({"cursor", {*cursor}});
    query.push_back({"limit", {std::to_string(UserSearchController::pageSize)}});
    return query;
}

}  // namespace

bool DiscoverSearchFilters::hasAnyFilter() const { return !platform::asciiTrim(query).empty() || hasAnyChipFilter(); }

void DiscoverSearchFiltersController::setQuery(const std::string& query) {
    if (query == state().query) return;
    DiscoverSearchFilters next = state();
    next.query = query;
    setState(std::move(next));
}

void DiscoverSearchFiltersController::setPositions(const std::vector<std::string>& positions) {
    if (positions == state().positions) return;
    DiscoverSearchFilters next = state();
    next.positions = positions;
    setState(std::move(next));
}

void DiscoverSearchFiltersController::setSchoolIds(const std::vector<std::string>& schoolIds) {
    if (schoolIds == state().schoolIds) return;
    DiscoverSearchFilters next = state();
    next.schoolIds = schoolIds;
    setState(std::move(next));
}

void DiscoverSearchFiltersController::clearChipFilters() {
    DiscoverSearchFilters next = state();
    next.positions.clear();
    next.schoolIds.clear();
    setState(std::move(next));
}

void DiscoverSearchFiltersController::clearAll() { setState({}); }

UserModel userFromSearchRow(const Json& row, std::map<std::string, std::string>& tiers) {
    UserModel m;
    m.id = textAt(row, "id");
    m.firstName = textAt(row, "first_name");
    m.lastName = textAt(row, "last_name");
    m.email = textAt(row, "email");
    m.jobPos = textAt(row, "job_position").value_or("other");
    if (auto it = row.find("display_specialty"); it != row.end()) m.displaySpecialty = JobPosition::displaySpecialtyFromJson(*it);
    m.dentalSchoolId = textAt(row, "dental_school_id");
    m.city = textAt(row, "city");
    m.state = textAt(row, "state");
    m.npi = textAt(row, "npi");
    if (auto url = textAt(row, "photo_url"); url && !url->empty()) {
        PhotoModel photo;
        photo.id = "search:" + m.id.value_or("");
        photo.createdAt = platform::DateTime::fromWallTime(
            std::chrono::time_point_cast<std::chrono::microseconds>(platform::EventLoop::current().wallNow()));
        photo.parentId = m.id;
        photo.signedUrl = *url;
        photo.name = "avatar";
        photo.mimeType = "image/jpeg";
        m.photo = std::move(photo);
    }
    if (auto tier = textAt(row, "distance_tier"); tier && m.id) tiers[*m.id] = *tier;
    return m;
}

Future<UserSearchResult> UserSearchController::fetchPage(std::optional<std::string> cursor) {
    auto self = shared_from_this();
    auto api = api_;
    const DiscoverSearchFilters filters = *filters_;
    auto pendingResponse = api->client()->get("/users/search", queryFor(filters, cursor));
    platform::Response r = co_await std::move(pendingResponse);
    UserSearchResult page;
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_object()) co_return page;
    if (auto data = body->find("data"); data != body->end() && data->is_array()) {
        for (const Json& row : *data) {
            if (row.is_object()) page.users.push_back(userFromSearchRow(row, page.distanceTiers));
        }
    }
    page.nextCursor = textAt(*body, "next_cursor");
    co_return page;
}

Future<UserSearchResult> UserSearchController::build() {
    api_ = ref().notifier(vexoInstanceProvider(std::nullopt));
    cursor_.reset();
    users_.clear();
    tiers_.clear();
    filters_ = ref().watch(discoverSearchFiltersControllerProvider);
    loadingMore_ = false;
    auto self = shared_from_this();
    platform::Ref build = ref();
    auto pendingPage = fetchPage(std::nullopt);
    UserSearchResult page = co_await std::move(pendingPage);
    if (build.mounted()) {
        cursor_ = page.nextCursor;
        users_ = page.users;
        tiers_ = page.distanceTiers;
    }
    co_return page;
}

Future<void> UserSearchController::loadMore() {
    auto self = shared_from_this();
    if (!cursor_ || !mounted() || state().isLoading() || !filters_ || loadingMore_) co_return;
    platform::Ref build = ref();
    loadingMore_ = true;
    setState(state().reloading());
    try {
        auto pendingPage = fetchPage(cursor_);
        UserSearchResult page = co_await std::move(pendingPage);
        if (!build.mounted()) co_return;
        cursor_ = page.nextCursor;
        users_.insert(users_.end(), page.users.begin(), page.users.end());
        for (auto& [id, tier] : page.distanceTiers) tiers_[id] = tier;
        loadingMore_ = false;
        setValue(UserSearchResult{users_, cursor_, tiers_});
    } catch (...) {
        if (!build.mounted()) co_return;
        loadingMore_ = false;
        setState(platform::AsyncValue<UserSearchResult>::error(std::current_exception(),
                                                               UserSearchResult{users_, cursor_, tiers_}));
    }
}

const platform::NotifierProvider<DiscoverSearchFiltersController> discoverSearchFiltersControllerProvider(
    "discoverSearchFiltersControllerProvider");
const platform::AsyncNotifierProvider<UserSearchController> userSearchControllerProvider("userSearchControllerProvider");

}  // namespace quorvane
