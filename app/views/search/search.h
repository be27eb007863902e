#pragma once
// The app-wide search: members by name from the loaded member list, posts
// from the server's feed search (or, when that fails, the loaded cases and
// articles), merged and ordered by name without regard to case. A search
// that finishes after a newer one has started is dropped.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/models/postable/postable.h"
#include "app/models/space/space_model.h"
#include "app/models/user/user_model.h"
#include "platform/async/future.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

// The query, trimmed and lower-cased, is empty or inside the lower-cased text.
bool matchesQuery(const std::string& text, const std::string& query);
// Lower-cased through GLib, not ASCII only.
std::string searchFold(const std::string& text);
// The name a post is matched and ordered by (its title).
std::string postResultName(const Postable& post);

struct SearchHit {
    std::variant<PostablePtr, UserModel, SpaceModel> item;
    std::string name;
    bool isPost() const { return item.index() == 0; }
    const PostablePtr* post() const { return std::get_if<PostablePtr>(&item); }
    const UserModel* member() const { return std::get_if<UserModel>(&item); }
    const SpaceModel* space() const { return std::get_if<SpaceModel>(&item); }
    bool operator==(const SearchHit& o) const;
};
using SearchResults = std::vector<SearchHit>;

// Members and posts in one list ordered by lower-cased name.
SearchResults mergeSearchResults(const std::vector<UserModel>& members, const std::vector<PostablePtr>& posts);
// The members whose display name matches.
std::vector<UserModel> matchingMembers(const std::vector<UserModel>& members, const std::string& query);

class Search : public platform::Notifier<SearchResults>, public std::enable_shared_from_this<Search> {
public:
    SearchResults build() override { return {}; }
    // Replaces the results unless a newer search started meanwhile.
    platform::Future<void> search(std::string query);
    void clear();

private:
    std::uint64_t latest_ = 0;
};

extern const platform::NotifierProvider<Search> searchProvider;

}  // namespace quorvane
