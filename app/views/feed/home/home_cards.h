#pragma once
// What the home feed's modules read: the remote switches of the checklist
// and the people suggestions, the member's dismissals kept in the
// preferences under keys ending with the member's id, the first-week
// checklist's rules and state, the weekly summary and the colleagues'
// roster query of a member.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/config/router/records/network.h"
#include "app/models/user/user_model.h"
#include "app/providers/credentials/vault_providers.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/notifier_provider.h"
#include "platform/time/date_time.h"

namespace quorvane {

class RemoteFlags;

// ---------------------------------------------------------------------------
// Switches

// True only for text under `name` that, trimmed and lower-cased, is "on".
bool growFlagAllowed(const RemoteFlags& flags, const std::string& name);

extern const platform::Provider<bool> firstWeekChecklistEnabledProvider;
extern const platform::Provider<bool> peopleSuggestionsEnabledProvider;

// ---------------------------------------------------------------------------
// Dismissals

// `prefix` followed by the signed-in member's id, or "anon".
std::string memberPreferenceKey(platform::Ref ref, const std::string& prefix);

class DismissedFlagNotifier : public platform::Notifier<bool> {
public:
    explicit DismissedFlagNotifier(std::string prefix) : prefix_(std::move(prefix)) {}
    bool build() override;
    // On screen at once; a failed write is ignored.
    void dismiss();

private:
    std::string prefix_;
};

class FirstWeekChecklistDismissedNotifier : public DismissedFlagNotifier {
public:
    static constexpr const char* kPrefix = "first_week_checklist_dismissed_";
    FirstWeekChecklistDismissedNotifier() : DismissedFlagNotifier(kPrefix) {}
};
class PeopleSuggestionsDismissedNotifier : public DismissedFlagNotifier {
public:
    static constexpr const char* kPrefix = "people_suggestions_dismissed_";
    PeopleSuggestionsDismissedNotifier() : DismissedFlagNotifier(kPrefix) {}
};

class ForYouDismissedNotifier : public platform::Notifier<std::set<std::string>> {
public:
    static constexpr const char* kPrefix = "for_you_dismissed_";
    std::set<std::string> build() override;
    void add(const std::string& cardId);
};

extern const platform::NotifierProvider<FirstWeekChecklistDismissedNotifier> firstWeekChecklistDismissedProvider;
extern const platform::NotifierProvider<PeopleSuggestionsDismissedNotifier> peopleSuggestionsDismissedProvider;
extern const platform::NotifierProvider<ForYouDismissedNotifier> forYouDismissedProvider;

// ---------------------------------------------------------------------------
// The first-week checklist

enum class FirstWeekItem { photo, practice, follow, certificate };
inline constexpr FirstWeekItem kFirstWeekItems[] = {FirstWeekItem::photo, FirstWeekItem::practice,
                                                     FirstWeekItem::follow, FirstWeekItem::certificate};
// The stable key of rows and events ("photo", "practice", "follow", "certificate").
const char* firstWeekItemKey(FirstWeekItem item);
const char* firstWeekItemLabel(FirstWeekItem item);

constexpr std::int64_t kFirstWeekSeconds = 14 * 24 * 3600;
bool isFirstWeek(const std::optional<platform::DateTime>& createdAt, const platform::DateTime& now);
// Follows of kind user among the member's follows.
int firstWeekFollowCount(const UserModel& member);
std::set<FirstWeekItem> firstWeekDoneItems(const UserModel& member, bool hasCeEntry);

// The checklist's only clock; tests override it.
extern const platform::Provider<platform::DateTime> firstWeekNowProvider;
// None: hidden; a set: shown with those items done.
extern const platform::Provider<std::optional<std::set<FirstWeekItem>>> firstWeekChecklistProvider;

// ---------------------------------------------------------------------------
// People suggestions

struct PersonSuggestion {
    std::string id;
    std::string name;
    std::string detail;
    std::optional<std::string> credential;
    // A token naming why the person is suggested, and its label.
    std::string reason;
    bool operator==(const PersonSuggestion&) const = default;
};
constexpr std::size_t kPeopleSuggestionsShown = 5;
// The about-you step's suggestions, as the home card shows them.
extern const platform::FutureProvider<std::vector<PersonSuggestion>> peopleYouMayKnowProvider;

// ---------------------------------------------------------------------------
// The weekly summary

struct ThisWeekRow {
    std::string id;
    std::int64_t count = 0;
    static std::optional<ThisWeekRow> tryParse(const nlohmann::ordered_json& element);
    bool operator==(const ThisWeekRow&) const = default;
};
std::vector<ThisWeekRow> parseThisWeekRows(const nlohmann::ordered_json& body);
// Empty without a member or on a transport failure.
extern const platform::FutureProvider<std::vector<ThisWeekRow>> thisWeekProvider;

// ---------------------------------------------------------------------------
// Colleagues

std::optional<NetworkQuery> peopleQueryFor(const UserModel& member);
std::string peopleLocationFor(const UserModel& member);

}  // namespace quorvane
