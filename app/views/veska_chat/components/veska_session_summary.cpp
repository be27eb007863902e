#include "app/views/veska_chat/components/veska_session_summary.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "app/utils/unicode_text.h"
#include "platform/async/event_loop.h"

namespace quorvane {

namespace {

std::optional<platform::DateTime> sessionUpdatedAt(const nlohmann::ordered_json& session) {
    if (!session.is_object()) return std::nullopt;
    auto it = session.find("updatedAt");
    if (it == session.end() || !it->is_string()) return std::nullopt;
    return platform::DateTime::parse(it->get<std::string>());
}

platform::DateTime sessionClockNow() {
    return platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow());
}

std::string roundedCount(double value, const char* unit) {
    return std::to_string(static_cast<long long>(std::llround(value))) + unit;
}

}  // namespace

const VeskaSessions& veskaNoSessions() {
    static const VeskaSessions none = std::make_shared<const std::vector<nlohmann::ordered_json>>();
    return none;
}

std::string veskaSessionGroupLabel(VeskaSessionGroup group) {
    switch (group) {
        case VeskaSessionGroup::today: return "Today";
        case VeskaSessionGroup::yesterday: return "Yesterday";
        case VeskaSessionGroup::previous7Days: return "Previous 7 days";
        case VeskaSessionGroup::older: break;
    }
    return "Older";
}

std::string veskaSessionIdOf(const nlohmann::ordered_json& session) {
    if (!session.is_object()) return {};
    auto it = session.find("id");
    if (it == session.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

std::string VeskaSessionSummary::titleOf(const nlohmann::ordered_json& session) {
    if (session.is_object()) {
        auto it = session.find("title");
        if (it != session.end() && it->is_string() && !text::isBlank(it->get_ref<const std::string&>()))
            return it->get<std::string>();
    }
    return "Untitled chat";
}

std::string veskaAgoPhrase(std::int64_t elapsedMs) {
    const double seconds = static_cast<double>(elapsedMs) / 1000.0;
    const double minutes = seconds / 60.0;
    const double hours = minutes / 60.0;
    const double days = hours / 24.0;
    std::string phrase;
    if (seconds < 45) phrase = "a moment";
    else if (seconds < 90) phrase = "a minute";
    else if (minutes < 45) phrase = roundedCount(minutes, " minutes");
    else if (minutes < 90) phrase = "about an hour";
    else if (hours < 24) phrase = roundedCount(hours, " hours");
    else if (hours < 48) phrase = "a day";
    else if (days < 30) phrase = roundedCount(days, " days");
    else if (days < 60) phrase = "about a month";
    else if (days < 365) phrase = roundedCount(days / 30.0, " months");
    else if (days / 365.0 < 2) phrase = "about a year";
    else phrase = roundedCount(days / 365.0, " years");
    return phrase + " ago";
}

std::optional<std::string> VeskaSessionSummary::updatedAgoOf(const nlohmann::ordered_json& session,
                                                             std::optional<platform::DateTime> now) {
    auto updated = sessionUpdatedAt(session);
    if (!updated) return std::nullopt;
    const platform::DateTime at = now ? *now : sessionClockNow();
    const std::int64_t elapsedMs = (at.microsecondsSinceEpoch() - updated->toLocal().microsecondsSinceEpoch()) / 1000;
    return veskaAgoPhrase(elapsedMs);
}

std::vector<VeskaSessionSummary> VeskaSessionSummary::fromSessions(const std::vector<nlohmann::ordered_json>& sessions) {
    std::vector<VeskaSessionSummary> out;
    const platform::DateTime now = sessionClockNow();
    for (const auto& s : sessions) {
        std::string id = veskaSessionIdOf(s);
        if (id.empty()) continue;
        out.push_back({std::move(id), titleOf(s), updatedAgoOf(s, now)});
    }
    return out;
}

VeskaSessionGroup veskaSessionGroupOf(const nlohmann::ordered_json& session, const platform::DateTime& now) {
    auto updated = sessionUpdatedAt(session);
    if (!updated) return VeskaSessionGroup::older;
    const platform::DateTime today = now.toLocal().localMidnight();
    const platform::DateTime day = updated->toLocal().localMidnight();
    const std::int64_t days = today.difference(day).count() / 86'400'000'000LL;
    if (days < 1) return VeskaSessionGroup::today;
    if (days == 1) return VeskaSessionGroup::yesterday;
    if (days <= 7) return VeskaSessionGroup::previous7Days;
    return VeskaSessionGroup::older;
}

std::vector<nlohmann::ordered_json> veskaFilterSessions(const std::vector<nlohmann::ordered_json>& sessions,
                                                        const std::string& filter) {
    const std::string query = text::toLower(text::trim(filter));
    if (query.empty()) return sessions;
    std::vector<nlohmann::ordered_json> out;
    for (const auto& s : sessions)
        if (text::toLower(VeskaSessionSummary::titleOf(s)).find(query) != std::string::npos) out.push_back(s);
    return out;
}

}  // namespace quorvane
