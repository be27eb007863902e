#include "app/views/feed/home/home_cards.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "app/api/grpc_remote_flags.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/models/enums/residency_program.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/onboarding/suggestions/about_you_suggestions.h"
#include "platform/base/ascii.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;
using platform::Ref;

bool growFlagAllowed(const RemoteFlags& flags, const std::string& name) {
    auto text = flags.text(name);
    return text && platform::asciiLower(platform::asciiTrim(*text)) == "on";
}

namespace {

bool homeSwitchOn(Ref ref, const char* name) {
    const auto flags = ref.watch(grpcRemoteFlagsProvider);
    if (flags.isLoading() || flags.hasError() || !flags.valueOrNull()) return false;
    return growFlagAllowed(*flags.valueOrNull(), name);
}

bool notBlank(const std::optional<std::string>& text) { return text && !platform::asciiTrim(*text).empty(); }

std::shared_ptr<platform::Preferences> homePreferences(const Ref& ref) {
    try {
        return ref.read(sharedPreferencesProvider);
    } catch (...) {
        return nullptr;  // a container without preferences: nothing dismissed, nothing kept
    }
}

}  // namespace

const platform::Provider<bool> firstWeekChecklistEnabledProvider(
    "firstWeekChecklistEnabledProvider", [](Ref ref) { return homeSwitchOn(ref, "first_week_checklist"); });
const platform::Provider<bool> peopleSuggestionsEnabledProvider(
    "peopleSuggestionsEnabledProvider", [](Ref ref) { return homeSwitchOn(ref, "people_suggestions"); });

std::string memberPreferenceKey(Ref ref, const std::string& prefix) {
    auto id = ref.read(currentUserIdProvider);
    return prefix + (id && !id->empty() ? *id : std::string("anon"));
}

bool DismissedFlagNotifier::build() {
    auto prefs = homePreferences(ref());
    if (!prefs) return false;
    try {
        return prefs->getBool(memberPreferenceKey(ref(), prefix_)).value_or(false);
    } catch (...) {
        return false;
    }
}

void DismissedFlagNotifier::dismiss() {
    setState(true);
    auto prefs = homePreferences(ref());
    if (!prefs) return;
    try {
        prefs->setBool(memberPreferenceKey(ref(), prefix_), true).ignore();
    } catch (...) {
    }
}

std::set<std::string> ForYouDismissedNotifier::build() {
    auto prefs = homePreferences(ref());
    if (!prefs) return {};
    try {
        auto list = prefs->getStringList(memberPreferenceKey(ref(), kPrefix));
        if (!list) return {};
        return {list->begin(), list->end()};
    } catch (...) {
        return {};
    }
}

void ForYouDismissedNotifier::add(const std::string& cardId) {
    auto next = state();
    next.insert(cardId);
    setState(next);
    auto prefs = homePreferences(ref());
    if (!prefs) return;
    try {
        prefs->setStringList(memberPreferenceKey(ref(), kPrefix), {next.begin(), next.end()}).ignore();
    } catch (...) {
    }
}

const platform::NotifierProvider<FirstWeekChecklistDismissedNotifier> firstWeekChecklistDismissedProvider(
    "firstWeekChecklistDismissedProvider", platform::Lifetime::kept);
const platform::NotifierProvider<PeopleSuggestionsDismissedNotifier> peopleSuggestionsDismissedProvider(
    "peopleSuggestionsDismissedProvider", platform::Lifetime::kept);
const platform::NotifierProvider<ForYouDismissedNotifier> forYouDismissedProvider("forYouDismissedProvider",
                                                                                  platform::Lifetime::kept);

const char* firstWeekItemKey(FirstWeekItem item) {
    switch (item) {
        case FirstWeekItem::photo: return "photo";
        case FirstWeekItem::practice: return "practice";
        case FirstWeekItem::follow: return "follow";
        case FirstWeekItem::certificate: return "certificate";
    }
    return "";
}

const char* firstWeekItemLabel(FirstWeekItem item) {
    switch (item) {
        case FirstWeekItem::photo: return "Add a profile photo";
        case FirstWeekItem::practice: return "Add your practice or school";
        case FirstWeekItem::follow: return "Follow three colleagues";
        case FirstWeekItem::certificate: return "Add a CE certificate";
    }
    return "";
}

bool isFirstWeek(const std::optional<platform::DateTime>& createdAt, const platform::DateTime& now) {
    if (!createdAt) return false;
    const auto age = now.difference(*createdAt);
    return age < std::chrono::seconds(kFirstWeekSeconds);
}

int firstWeekFollowCount(const UserModel& member) {
    int n = 0;
    for (const FollowModel& f : member.followingModels)
        if (f.followType == FollowKind::user) ++n;
    return n;
}

std::set<FirstWeekItem> firstWeekDoneItems(const UserModel& member, bool hasCeEntry) {
    std::set<FirstWeekItem> done;
    if (member.photo && !platform::asciiTrim(member.photo->url()).empty()) done.insert(FirstWeekItem::photo);
    if (notBlank(member.dentalSchoolId) || notBlank(member.dentalSchool) || notBlank(member.practiceName) ||
        !member.currentMemberships().empty())
        done.insert(FirstWeekItem::practice);
    if (firstWeekFollowCount(member) > 2) done.insert(FirstWeekItem::follow);
    if (hasCeEntry) done.insert(FirstWeekItem::certificate);
    return done;
}

const platform::Provider<platform::DateTime> firstWeekNowProvider(
    "firstWeekNowProvider", [](Ref) { return platform::Clock::system().now(); });

const platform::Provider<std::optional<std::set<FirstWeekItem>>> firstWeekChecklistProvider(
    "firstWeekChecklistProvider", [](Ref ref) -> std::optional<std::set<FirstWeekItem>> {
        if (!ref.watch(firstWeekChecklistEnabledProvider)) return std::nullopt;
        if (ref.watch(firstWeekChecklistDismissedProvider)) return std::nullopt;
        const auto member = ref.watch(currentUserProvider);
        if (!member) return std::nullopt;
        if (!isFirstWeek(member->createdAt, ref.read(firstWeekNowProvider))) return std::nullopt;
        const auto entries = ref.watch(ceAllEntriesProvider);
        if (!entries.hasValue() && !entries.hasError()) return std::nullopt;
        const bool hasCe = !entries.hasError() && entries.valueOrNull() && !entries.valueOrNull()->empty();
        auto done = firstWeekDoneItems(*member, hasCe);
        if (done.size() == std::size(kFirstWeekItems)) return std::nullopt;
        return done;
    });

const platform::FutureProvider<std::vector<PersonSuggestion>> peopleYouMayKnowProvider(
    "peopleYouMayKnowProvider", [](Ref ref) {
        return ref.watchFuture(aboutYouSuggestionsProvider).then([](const std::vector<AboutYouSuggestion>& all) {
            std::vector<PersonSuggestion> people;
            for (const auto& s : all) people.push_back({s.id, s.name, s.reasonLabel, s.credential, s.reason});
            return people;
        });
    });

std::optional<ThisWeekRow> ThisWeekRow::tryParse(const nlohmann::ordered_json& element) {
    if (!element.is_object()) return std::nullopt;
    auto id = element.find("id");
    if (id == element.end() || !id->is_string() || id->get<std::string>().empty()) return std::nullopt;
    ThisWeekRow row{id->get<std::string>(), 0};
    auto count = element.find("count");
    if (count != element.end() && count->is_number()) {
        const double v = count->get<double>();
        if (std::isfinite(v)) row.count = static_cast<std::int64_t>(std::trunc(v));
    }
    return row;
}

std::vector<ThisWeekRow> parseThisWeekRows(const nlohmann::ordered_json& body) {
    std::vector<ThisWeekRow> out;
    if (!body.is_object()) return out;
    auto rows = body.find("rows");
    if (rows == body.end() || !rows->is_array()) return out;
    for (const auto& element : *rows)
        if (auto row = ThisWeekRow::tryParse(element)) out.push_back(std::move(*row));
    return out;
}

const platform::FutureProvider<std::vector<ThisWeekRow>> thisWeekProvider(
    "thisWeekProvider", [](Ref ref) -> Future<std::vector<ThisWeekRow>> {
        const auto id = ref.watch(currentUserIdProvider);
        if (!id || id->empty()) co_return std::vector<ThisWeekRow>{};
        std::shared_ptr<platform::Vexo> api = ref.read(vexoInstanceProvider(std::nullopt));
        std::optional<platform::Response> response;
        try {
            auto getF = api->get("/api/me/this-week");
            auto got = co_await std::move(getF);
            response = std::move(got);
        } catch (const platform::VexoException&) {
            co_return std::vector<ThisWeekRow>{};
        }
        const nlohmann::ordered_json* body = response->data.json();
        if (!body) co_return std::vector<ThisWeekRow>{};
        co_return parseThisWeekRows(*body);
    });

std::optional<NetworkQuery> peopleQueryFor(const UserModel& member) {
    if (member.dentalSchoolId && !member.dentalSchoolId->empty()) {
        return NetworkQuery::school(*member.dentalSchoolId);
    }
    if (auto programme = ResidencyProgram::fromJson(member.residencyProgram)) {
        return NetworkQuery::residency(*programme);
    }
    return std::nullopt;
}

std::string peopleLocationFor(const UserModel& member) {
    auto q = peopleQueryFor(member);
    return q ? q->toLocation() : std::string("/?tab=colleagues");
}

}  // namespace quorvane
