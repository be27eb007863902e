#pragma once
// The roadmap page's state: which roadmap the viewer reads (the signed-in
// one or the public one), the items grouped into the page's sections, the
// changelog grouped into months, and the vote toggle. Every provider is
// released when the page stops watching it, so each visit reads anew.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/roadmap/changelog_entry.h"
#include "app/models/roadmap/roadmap_item.h"
#include "platform/state/async_notifier_provider.h"

namespace quorvane {

class RoadmapRepository;

struct RoadmapSection {
    // None for the known issues.
    std::optional<RoadmapStage> stage;
    std::vector<RoadmapItem> items;  // in roadmap order, never empty

    std::string id() const;
    std::string title() const;
    std::string blurb() const;
    bool operator==(const RoadmapSection&) const = default;
};

struct ChangelogMonth {
    std::string key;    // "2026-05"
    std::string label;  // "May 2026"
    std::vector<ChangelogEntry> entries;  // newest first, never empty
    bool operator==(const ChangelogMonth&) const = default;
};

class RoadmapItems : public platform::AsyncNotifier<std::vector<RoadmapItem>>,
                     public std::enable_shared_from_this<RoadmapItems> {
public:
    platform::Future<std::vector<RoadmapItem>> build() override;
    // A fresh read of the same roadmap; the old list stays until the
    // outcome replaces it.
    platform::Future<void> refreshItems();
    // Flips the viewer's vote on the item: the count moves at once and the
    // backend's answer settles it. Taps on one item are sent one after
    // another, so the item always ends as the backend's last answer. Gives
    // the text to show when the call failed, else none.
    platform::Future<std::optional<std::string>> toggleVote(std::string itemId);

    static std::string _voteErrorMessage(const std::exception_ptr& error, bool voting);

private:
    struct Step {
        bool wanted = false;
        platform::Promise<std::optional<std::string>> done;
    };
    struct Chain {
        bool confirmedVoted = false;
        std::int64_t confirmedVotes = 0;
        std::deque<Step> steps;
    };
    platform::Future<void> runChain(std::string itemId, std::shared_ptr<Chain> chain,
                                    std::shared_ptr<RoadmapRepository> repository);
    void publishItem(const std::string& itemId, bool voted, std::int64_t votes);
    std::vector<RoadmapItem> currentList() const;
    bool hasList() const;

    std::map<std::string, std::shared_ptr<Chain>> chains_;
};

class ChangelogEntries : public platform::AsyncNotifier<std::vector<ChangelogEntry>>,
                         public std::enable_shared_from_this<ChangelogEntries> {
public:
    platform::Future<std::vector<ChangelogEntry>> build() override;
    platform::Future<void> refreshEntries();
};

// True exactly while the session is authenticated.
extern const platform::Provider<bool> roadmapViewerSignedInProvider;
extern const platform::AsyncNotifierProvider<RoadmapItems> roadmapItemsProvider;
extern const platform::AsyncNotifierProvider<ChangelogEntries> changelogEntriesProvider;
extern const platform::Provider<std::vector<RoadmapSection>> roadmapSectionsProvider;
extern const platform::Provider<std::vector<ChangelogMonth>> changelogMonthsProvider;

// The grouping behind the two providers.
std::vector<RoadmapSection> roadmapSections(const std::vector<RoadmapItem>& items);
std::vector<ChangelogMonth> changelogMonths(const std::vector<ChangelogEntry>& entries);

}  // namespace quorvane
