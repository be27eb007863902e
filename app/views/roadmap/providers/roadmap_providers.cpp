#include "app/views/roadmap/providers/roadmap_providers.h"

#include <cstdio>

#include "app/repositories/roadmap/roadmap_repository.h"
#include "app/repositories/roadmap/roadmap_repository_provider.h"
#include "app/services/auth/session/session_state.h"
#include "platform/async/errors.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using platform::Future;
using Items = std::vector<RoadmapItem>;

Future<Items> readRoadmap(const std::shared_ptr<RoadmapRepository>& repository, bool signedIn) {
    return signedIn ? repository->getRoadmap() : repository->getPublicRoadmap();
}

}  // namespace

// -- sections and months --------------------------------------------------------

std::string RoadmapSection::id() const { return stage ? toJson(*stage) : "known-issues"; }

std::string RoadmapSection::title() const {
    if (!stage) return "Known issues";
    switch (*stage) {
        case RoadmapStage::now: return "Now";
        case RoadmapStage::next: return "Next";
        case RoadmapStage::shipped: return "Shipped";
        case RoadmapStage::exploring: break;
    }
    return "Exploring";
}

std::string RoadmapSection::blurb() const {
    if (!stage) return "Problems we've confirmed and are working through.";
    switch (*stage) {
        case RoadmapStage::now: return "Being built right now.";
        case RoadmapStage::next: return "Queued up after the current work.";
        case RoadmapStage::shipped: return "Recently released.";
        case RoadmapStage::exploring: break;
    }
    return "Ideas we're weighing. Your votes help decide.";
}

std::vector<RoadmapSection> roadmapSections(const Items& items) {
    std::vector<RoadmapSection> sections;
    for (RoadmapStage stage : kRoadmapStages) {
        RoadmapSection section{stage, {}};
        for (const auto& item : items)
            if (item.kind == RoadmapKind::feature && item.stage == stage) section.items.push_back(item);
        if (!section.items.empty()) sections.push_back(std::move(section));
    }
    RoadmapSection issues{std::nullopt, {}};
    for (const auto& item : items)
        if (item.kind == RoadmapKind::knownIssue) issues.items.push_back(item);
    if (!issues.items.empty()) sections.push_back(std::move(issues));
    return sections;
}

std::vector<ChangelogMonth> changelogMonths(const std::vector<ChangelogEntry>& entries) {
    std::vector<ChangelogMonth> months;
    std::map<std::string, std::size_t> byKey;
    for (const auto& entry : entries) {
        char key[16];
        std::snprintf(key, sizeof key, "%04d-%02d", entry.date.year(), entry.date.month());
        auto [it, fresh] = byKey.emplace(key, months.size());
        if (fresh)
            months.push_back(ChangelogMonth{
                key, englishMonthName(entry.date.month()) + " " + std::to_string(entry.date.year()), {}});
        months[it->second].entries.push_back(entry);
    }
    return months;
}

// -- the roadmap ----------------------------------------------------------------

Future<Items> RoadmapItems::build() {
    auto repository = ref().watch(roadmapRepositoryProvider);
    const bool signedIn = ref().watch(roadmapViewerSignedInProvider);
    return readRoadmap(repository, signedIn);
}

Future<void> RoadmapItems::refreshItems() {
    auto self = shared_from_this();
    auto repository = ref().read(roadmapRepositoryProvider);
    const bool signedIn = ref().read(roadmapViewerSignedInProvider);
    auto reading = readRoadmap(repository, signedIn);
    try {
        Items items = co_await std::move(reading);
        self->setValue(std::move(items));
        co_return;
    } catch (...) {
        if (self->mounted()) {
            std::optional<Items> previous;
            if (self->hasList()) previous = self->currentList();
            self->setState(platform::AsyncValue<Items>::error(std::current_exception(), std::move(previous)));
        }
    }
}

bool RoadmapItems::hasList() const { return mounted() && state().hasValue(); }

Items RoadmapItems::currentList() const { return hasList() ? *state().valueOrNull() : Items{}; }

void RoadmapItems::publishItem(const std::string& itemId, bool voted, std::int64_t votes) {
    if (!hasList()) return;
    Items list = currentList();
    for (auto& item : list) {
        if (item.id != itemId) continue;
        item = item.copyWith(voted, votes);
        setValue(std::move(list));
        return;
    }
}

std::string RoadmapItems::_voteErrorMessage(const std::exception_ptr& error, bool voting) {
    // Any other failure gets the general message.
    if (const auto* e = platform::errorAs<RoadmapRequestException>(error); e && e->message && !e->message->empty())
        return *e->message;
    return std::string(voting ? "Couldn't record your vote." : "Couldn't remove your vote.") + " Please try again.";
}

Future<std::optional<std::string>> RoadmapItems::toggleVote(std::string itemId) {
    if (!hasList()) return platform::makeReadyFuture(std::optional<std::string>());
    Items list = currentList();
    auto it = std::find_if(list.begin(), list.end(), [&](const RoadmapItem& i) { return i.id == itemId; });
    if (it == list.end()) return platform::makeReadyFuture(std::optional<std::string>());

    const bool wanted = !it->viewerVoted;
    auto& chain = chains_[itemId];
    const bool idle = !chain;
    if (idle) chain = std::make_shared<Chain>(Chain{it->viewerVoted, it->votes, {}});
    *it = it->withOptimisticVote(wanted);
    setValue(std::move(list));

    chain->steps.push_back(Step{wanted, {}});
    auto done = chain->steps.back().done.future();
    if (idle) runChain(itemId, chain, ref().read(roadmapRepositoryProvider)).ignore();
    return done;
}

// Sends the item's taps one after another. Only the last one's outcome is
// published: the backend's answer, or the last state it confirmed.
Future<void> RoadmapItems::runChain(std::string itemId, std::shared_ptr<Chain> chain,
                                    std::shared_ptr<RoadmapRepository> repository) {
    auto self = shared_from_this();
    while (!chain->steps.empty()) {
        const bool wanted = chain->steps.front().wanted;
        std::optional<std::string> failure;
        // A tap that only undoes the one before asks nothing more of the backend.
        if (wanted != chain->confirmedVoted) {
            auto sending = wanted ? repository->vote(itemId) : repository->unvote(itemId);
            try {
                RoadmapVoteResult answer = co_await std::move(sending);
                chain->confirmedVoted = answer.viewerVoted;
                chain->confirmedVotes = answer.votes;
            } catch (...) {
                failure = _voteErrorMessage(std::current_exception(), wanted);
            }
        }
        Step step = std::move(chain->steps.front());
        chain->steps.pop_front();
        if (chain->steps.empty()) {
            self->publishItem(itemId, chain->confirmedVoted, chain->confirmedVotes);
            auto found = self->chains_.find(itemId);
            if (found != self->chains_.end() && found->second == chain) self->chains_.erase(found);
        }
        step.done.setValue(failure);
    }
}

// -- the changelog --------------------------------------------------------------

Future<std::vector<ChangelogEntry>> ChangelogEntries::build() {
    return ref().watch(roadmapRepositoryProvider)->getChangelog();
}

Future<void> ChangelogEntries::refreshEntries() {
    auto self = shared_from_this();
    auto reading = ref().read(roadmapRepositoryProvider)->getChangelog();
    try {
        auto entries = co_await std::move(reading);
        self->setValue(std::move(entries));
        co_return;
    } catch (...) {
        if (self->mounted()) {
            std::optional<std::vector<ChangelogEntry>> previous;
            if (self->state().hasValue()) previous = *self->state().valueOrNull();
            self->setState(
                platform::AsyncValue<std::vector<ChangelogEntry>>::error(std::current_exception(), std::move(previous)));
        }
    }
}

// -- providers ------------------------------------------------------------------

const platform::Provider<bool> roadmapViewerSignedInProvider(
    "roadmapViewerSignedInProvider",
    [](platform::Ref ref) { return ref.watch(getAuthStatusProvider) == AuthStatus::authenticated; });

const platform::AsyncNotifierProvider<RoadmapItems> roadmapItemsProvider("roadmapItemsProvider");

const platform::AsyncNotifierProvider<ChangelogEntries> changelogEntriesProvider("changelogEntriesProvider");

const platform::Provider<std::vector<RoadmapSection>> roadmapSectionsProvider(
    "roadmapSectionsProvider", [](platform::Ref ref) {
        const auto& items = ref.watch(roadmapItemsProvider);
        return roadmapSections(items.hasValue() ? *items.valueOrNull() : Items{});
    });

const platform::Provider<std::vector<ChangelogMonth>> changelogMonthsProvider(
    "changelogMonthsProvider", [](platform::Ref ref) {
        const auto& entries = ref.watch(changelogEntriesProvider);
        return changelogMonths(entries.hasValue() ? *entries.valueOrNull() : std::vector<ChangelogEntry>{});
    });

}  // namespace quorvane
