#include "app/views/feed/home/this_week.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "app/api/grpc_remote_flags.h"
#include "app/config/root/root_providers.h"
#include "app/models/enums/user_goal.h"
#include "app/providers/jobs/jobs_enabled.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/product_events/product_events_providers.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/time/date_format.h"
#include "platform/time/date_time.h"

namespace quorvane {

using platform::Ref;

bool thisWeekCardAllowed(const RemoteFlags& flags) { return growFlagAllowed(flags, "this_week_card"); }

const platform::Provider<bool> thisWeekCardEnabledProvider("thisWeekCardEnabledProvider", [](Ref ref) {
    const auto flags = ref.watch(grpcRemoteFlagsProvider);
    if (flags.isLoading() || flags.hasError() || !flags.valueOrNull()) return false;
    return thisWeekCardAllowed(*flags.valueOrNull());
});

namespace {

// The rows each goal brings forward, in order.
std::vector<const char*> thisWeekIdsOfGoal(UserGoal goal) {
    switch (goal) {
        case UserGoal::ceLicense:
        case UserGoal::myCertificates: return {"ce", "credentials"};
        case UserGoal::secondOpinions:
        case UserGoal::referrals:
        case UserGoal::studyClub: return {"cases"};
        case UserGoal::jobs: return {"jobs"};
        case UserGoal::mentorship: return {"mentorship"};
        default: return {};
    }
}

std::string thisWeekPlural(std::int64_t n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

std::vector<ThisWeekRow> orderThisWeekRows(const std::vector<std::string>& goals, const std::vector<ThisWeekRow>& rows) {
    std::map<std::string, ThisWeekRow> indexed;
    for (const auto& row : rows)
        if (row.count > 0 && row.id != "mentorship" && !indexed.contains(row.id)) indexed.emplace(row.id, row);
    if (indexed.empty()) return {};
    if (std::find(goals.begin(), goals.end(), "mentorship") != goals.end())
        indexed.emplace("mentorship", ThisWeekRow{"mentorship", 0});
    std::vector<ThisWeekRow> out;
    const auto add = [&](const std::string& id) {
        auto it = indexed.find(id);
        if (it == indexed.end()) return;
        if (std::any_of(out.begin(), out.end(), [&](const ThisWeekRow& r) { return r.id == id; })) return;
        out.push_back(it->second);
    };
    for (const auto& token : goals)
        if (auto goal = UserGoal::fromToken(nlohmann::ordered_json(token)))
            for (const char* id : thisWeekIdsOfGoal(*goal)) add(id);
    for (const char* id : {"credentials", "messages", "cases", "jobs", "ce"}) add(id);
    if (out.size() > 4) out.resize(4);
    return out;
}

const platform::Provider<std::vector<ThisWeekRow>> thisWeekRowsProvider(
    "thisWeekRowsProvider", [](Ref ref) -> std::vector<ThisWeekRow> {
        if (!ref.watch(thisWeekCardEnabledProvider)) return {};
        const auto rows = ref.watch(thisWeekProvider);
        if (rows.isLoading() || rows.hasError() || !rows.valueOrNull()) return {};
        std::vector<ThisWeekRow> kept;
        const bool jobs = ref.watch(jobsEnabledProvider);
        for (const auto& row : *rows.valueOrNull())
            if (row.id != "jobs" || jobs) kept.push_back(row);
        const auto member = ref.watch(currentUserProvider);
        std::vector<std::string> goals;
        if (member) goals = UserGoal::tokensFrom(nlohmann::ordered_json(member->goals));
        return orderThisWeekRows(goals, kept);
    });

bool thisWeekRowsHold(const std::vector<ThisWeekRow>& rows, const std::string& id) {
    return std::any_of(rows.begin(), rows.end(), [&](const ThisWeekRow& r) { return r.id == id; });
}

std::string thisWeekRowText(const ThisWeekRow& row) {
    const std::int64_t n = row.count;
    const std::string count = std::to_string(n);
    if (row.id == "ce") return "Your CE and license renewal";
    if (row.id == "credentials")
        return count + " " + thisWeekPlural(n, "credential expires", "credentials expire") + " within 60 days";
    if (row.id == "cases")
        return count + " new " + thisWeekPlural(n, "case", "cases") + " from people you follow and your spaces";
    if (row.id == "jobs") return count + " new " + thisWeekPlural(n, "job", "jobs") + " near you";
    if (row.id == "messages") return count + " unread " + thisWeekPlural(n, "message", "messages");
    if (row.id == "mentorship") return "Find a mentor";
    return "";
}

std::string thisWeekRowKey(const std::string& id) { return "home.thisWeek." + id; }

std::string thisWeekHours(double hours) {
    if (std::floor(hours) == hours && std::fabs(hours) < 1e15) return std::to_string(static_cast<long long>(hours));
    // One decimal, halves away from zero.
    const double tenths = std::round(hours * 10) / 10;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", tenths);
    std::string text = buf;
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
    return text;
}

std::string thisWeekCeText(const std::optional<CredentialReadiness>& readiness) {
    const std::string plain = "Your CE and license renewal";
    if (!readiness) return plain;
    // The same deadline as the tile's badge and date: the first one.
    const ReadinessDeadline* deadline = readiness->renewalDeadline();
    const std::optional<int> days = deadline ? deadline->daysUntil : std::nullopt;
    std::vector<std::string> parts;
    if (days && *days >= 0)
        parts.push_back(*days == 1 ? std::string("NC renewal in 1 day")
                                   : "NC renewal in " + std::to_string(*days) + " days");
    const auto& remaining = readiness->ce.remainingHours;
    if (remaining && *remaining > 0 && (!days || *days <= 2)) parts.push_back(thisWeekHours(*remaining) + " h to go");
    if (parts.empty()) return plain;
    std::string out = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) out += ", " + parts[i];
    return out;
}

std::optional<platform::CivilDate> thisWeekRenewalDate(const std::optional<CredentialReadiness>& readiness) {
    if (!readiness) return std::nullopt;
    for (const auto& d : readiness->deadlines) {
        if (d.id != "renewal_due" || !d.date) continue;
        // A date with a time keeps its calendar day.
        const std::string& text = *d.date;
        if (auto civil = platform::CivilDate::parse(text.substr(0, std::min<std::size_t>(text.size(), 10))))
            if (text.size() == 10 || (text.size() > 10 && text[10] == 'T')) return civil;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> thisWeekRenewalBadge(const std::optional<CredentialReadiness>& readiness) {
    if (!readiness) return std::nullopt;
    const ReadinessDeadline* deadline = readiness->renewalDeadline();
    if (!deadline || !deadline->daysUntil || *deadline->daysUntil < 0) return std::nullopt;
    const int days = *deadline->daysUntil;
    return days == 1 ? std::string("1 DAY") : std::to_string(days) + " DAYS";
}

double thisWeekRenewalProgress(const std::optional<CredentialReadiness>& readiness) {
    if (!readiness || readiness->required < 1) return 0;
    return std::clamp(static_cast<double>(readiness->satisfied) / readiness->required, 0.0, 1.0);
}

std::string thisWeekRenewalLabel(const std::optional<CredentialReadiness>& readiness) {
    std::string label = thisWeekCeText(readiness);
    if (readiness && readiness->required > 0)
        label += ". " + std::to_string(readiness->satisfied) + " of " + std::to_string(readiness->required) +
                 " renewal items done";
    return label;
}

std::string thisWeekLongDate(const platform::CivilDate& date) {
    return platform::formatDatePattern(platform::DateTime::local(date.year(), date.month(), date.day(), 12),
                                       "MMM d, y");
}

std::string thisWeekHeadingDate(const platform::DateTime& now) {
    return platform::formatDatePattern(now.toLocal(), "EEE, MMM d");
}

ThisWeekTileText thisWeekTileText(const ThisWeekRow& row, const std::optional<CredentialReadiness>& readiness) {
    const std::int64_t n = row.count;
    const std::string count = std::to_string(n);
    if (row.id == "ce") {
        auto date = thisWeekRenewalDate(readiness);
        return {"NC renewal", date ? "Due " + thisWeekLongDate(*date) : std::string("CE and license"),
                thisWeekRenewalLabel(readiness)};
    }
    if (row.id == "credentials") return {count + " expiring", "Within 60 days", thisWeekRowText(row)};
    if (row.id == "cases")
        return {count + " new " + thisWeekPlural(n, "case", "cases"), "People you follow", thisWeekRowText(row)};
    if (row.id == "jobs") return {count + " new " + thisWeekPlural(n, "job", "jobs"), "Near you", thisWeekRowText(row)};
    if (row.id == "messages") return {count + " unread", "Messages", thisWeekRowText(row)};
    return {"Find a mentor", "From your network", "Find a mentor. From your network"};
}

ThisWeekPanelLines thisWeekPanelLines(const CredentialReadiness& readiness) {
    ThisWeekPanelLines lines;
    if (auto date = thisWeekRenewalDate(readiness)) lines.renews = "NC license renews " + thisWeekLongDate(*date);
    if (readiness.required > 0) {
        lines.progress = thisWeekRenewalProgress(readiness);
        lines.done = std::to_string(readiness.satisfied) + " of " + std::to_string(readiness.required) + " done";
        if (readiness.ce.requiredHours)
            lines.hours = thisWeekHours(readiness.ce.countedHours) + " / " + thisWeekHours(*readiness.ce.requiredHours) +
                          " CE hours";
    }
    for (std::size_t i = 0; i < readiness.gaps.size() && i < 3; ++i) lines.gaps.push_back(readiness.gaps[i].label);
    lines.button = readiness.gaps.size() < 4 ? std::string("Open CE")
                                             : "See all " + std::to_string(readiness.gaps.size());
    return lines;
}

const platform::Provider<platform::DateTime> thisWeekNowProvider(
    "thisWeekNowProvider", [](Ref) { return platform::Clock::system().now(); });

void recordThisWeekViewed(platform::ProviderContainer& container, std::size_t rows) {
    const auto track = [&] {
        try {
            if (auto client = platform::read(container, productEventsClientProvider))
                client->track("this_week_viewed", {{"rows", rows}});
        } catch (...) {
        }
    };
    std::string key = "this_week_viewed_";
    try {
        auto id = platform::read(container, currentUserIdProvider);
        key += id && !id->empty() ? *id : std::string("anon");
    } catch (...) {
        key += "anon";
    }
    const std::string today =
        platform::CivilDate::fromDateTime(platform::read(container, thisWeekNowProvider)).toString();
    std::shared_ptr<platform::Preferences> prefs;
    try {
        prefs = platform::read(container, sharedPreferencesProvider);
    } catch (...) {
    }
    if (!prefs) {
        track();
        return;
    }
    try {
        if (prefs->getString(key) == std::optional<std::string>(today)) return;
        prefs->setString(key, today).ignore();
    } catch (...) {
    }
    track();
}

}  // namespace quorvane
