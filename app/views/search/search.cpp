#include "app/views/search/search.h"

#include <glib.h>

#include <algorithm>

#include "app/models/cases/case_model.h"
#include "app/models/postable/article_model.h"
#include "app/providers/articles/articles_provider.h"
#include "app/providers/cases/case_lists.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/postable/postable_repository.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"

namespace quorvane {

std::string searchFold(const std::string& text) {
    bool ascii = true;
    for (unsigned char c : text)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return platform::asciiLower(text);
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return platform::asciiLower(text);
    gchar* down = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string out = down ? down : "";
    g_free(down);
    return out;
}

bool matchesQuery(const std::string& text, const std::string& query) {
    const std::string q = searchFold(platform::asciiTrim(query));
    if (q.empty()) return true;
    return searchFold(text).find(q) != std::string::npos;
}

std::string postResultName(const Postable& post) {
    if (auto* c = dynamic_cast<const CaseModel*>(&post)) return c->title();
    if (auto* a = dynamic_cast<const ArticleModel*>(&post)) return a->title();
    return "";
}

bool SearchHit::operator==(const SearchHit& o) const {
    if (name != o.name || item.index() != o.item.index()) return false;
    if (auto* p = post()) return *p == *o.post();
    if (auto* m = member()) return m->id == o.member()->id && m->displayName() == o.member()->displayName();
    return space()->id == o.space()->id && space()->name == o.space()->name;
}

std::vector<UserModel> matchingMembers(const std::vector<UserModel>& members, const std::string& query) {
    const std::string q = searchFold(platform::asciiTrim(query));
    std::vector<UserModel> out;
    if (q.empty()) out.reserve(members.size());
    for (const auto& m : members)
        if (q.empty() || searchFold(m.displayName()).find(q) != std::string::npos) out.push_back(m);
    return out;
}

SearchResults mergeSearchResults(const std::vector<UserModel>& members, const std::vector<PostablePtr>& posts) {
    // Sorted as names with their places, then built in that order: a hit
    // holds a whole member, too large to move about while sorting.
    struct Key {
        std::string name;
        std::size_t at;  // members first, then posts
    };
    std::vector<Key> keys;
    keys.reserve(members.size() + posts.size());
    for (std::size_t i = 0; i < members.size(); ++i) keys.push_back({searchFold(members[i].resultName()), i});
    for (std::size_t i = 0; i < posts.size(); ++i)
        if (posts[i]) keys.push_back({searchFold(postResultName(*posts[i])), members.size() + i});
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.name < b.name; });
    SearchResults out;
    out.reserve(keys.size());
    for (Key& k : keys) {
        if (k.at < members.size())
            out.push_back({members[k.at], std::move(k.name)});
        else
            out.push_back({posts[k.at - members.size()], std::move(k.name)});
    }
    return out;
}

namespace {

// The loaded cases then articles whose name matches; none when either
// source failed.
std::optional<std::vector<PostablePtr>> searchOnDevice(platform::ProviderContainer& container,
                                                       const std::string& query) {
    const auto cases = platform::read(container, publishedCasesProvider);
    const auto articles = platform::read(container, articlesProvider);
    if (cases.hasError() || articles.hasError()) return std::nullopt;
    std::vector<PostablePtr> out;
    for (const auto* list : {cases.valueOrNull(), articles.valueOrNull()}) {
        if (!list) continue;
        for (const auto& p : *list)
            if (p && matchesQuery(postResultName(*p), query)) out.push_back(p);
    }
    return out;
}

}  // namespace

platform::Future<void> Search::search(std::string query) {
    auto self = shared_from_this();
    const std::uint64_t mine = ++latest_;
    platform::ProviderContainer& container = ref().container();
    const auto all = ref().read(allUsersControllerProvider);
    if (all.hasError()) {
        setState({});
        co_return;
    }
    std::vector<UserModel> members;
    if (const MemberList* list = all.valueOrNull()) members = matchingMembers(list->members(), query);
    std::optional<std::vector<PostablePtr>> posts;
    try {
        std::shared_ptr<PostableRepository> repo = ref().read(postableRepositoryProvider);
        const std::string trimmed = platform::asciiTrim(query);
        auto pending = repo->getFilteredPostables(PostableFeedFilter::all, 1,
                                                  trimmed.empty() ? std::nullopt : std::optional(trimmed));
        auto page = co_await std::move(pending);
        posts = std::move(page.postables);
    } catch (...) {
    }
    if (!mounted() || mine != latest_) co_return;
    if (!posts) {
        posts = searchOnDevice(container, query);
        if (!posts) {
            setState({});
            co_return;
        }
    }
    setState(mergeSearchResults(members, *posts));
}

void Search::clear() {
    ++latest_;
    setState({});
}

const platform::NotifierProvider<Search> searchProvider("searchProvider");

}  // namespace quorvane
