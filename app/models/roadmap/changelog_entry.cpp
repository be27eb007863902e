#include "app/models/roadmap/changelog_entry.h"

#include <nlohmann/json.hpp>

#include <array>
#include <stdexcept>

#include "app/utils/unicode_text.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// Present text, trimmed; none when absent or null. A present value that is
// not text fails the reading.
std::optional<std::string> trimmedOptionalText(const Json& json, const char* key, const char* what) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::invalid_argument(std::string(what) + ": \"" + key + "\" is not text");
    return text::trim(it->get<std::string>());
}

// A zone designator or an offset after the date part.
bool hasZone(const std::string& iso) {
    if (iso.size() <= 10) return false;
    const std::string time = iso.substr(10);
    return time.find_first_of("Zz+-") != std::string::npos;
}

std::string textOf(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace

const std::string& englishMonthName(int month) {
    static const std::array<std::string, 12> names = {"January", "February", "March",     "April",
                                                       "May",     "June",     "July",      "August",
                                                       "September", "October", "November", "December"};
    return names.at(static_cast<std::size_t>(month - 1));
}

std::optional<ChangelogItem> ChangelogItem::fromJson(const Json& json) {
    auto summary = trimmedOptionalText(json, "summary", "changelog line");
    if (!summary || summary->empty()) return std::nullopt;
    ChangelogItem item;
    item.summary = *summary;
    auto platforms = json.find("platforms");
    if (platforms != json.end() && platforms->is_array()) {
        for (const Json& p : *platforms) {
            if (!p.is_string()) continue;
            std::string trimmed = text::trim(p.get<std::string>());
            if (!trimmed.empty()) item.platforms.push_back(std::move(trimmed));
        }
    }
    return item;
}

std::vector<std::string> ChangelogItem::platformLabels() const {
    std::vector<std::string> labels;
    for (const auto& p : platforms) {
        if (p == "web") labels.emplace_back("Web");
        else if (p == "ios") labels.emplace_back("iPhone");
        else if (p == "android") labels.emplace_back("Android");
        else if (p == "desktop") labels.emplace_back("Desktop");
    }
    return labels;
}

std::string ChangelogItem::toString() const {
    return "ChangelogItem(summary: " + summary + ", platforms: [" + text::join(platforms, ", ") + "])";
}

std::optional<ChangelogEntry> ChangelogEntry::fromJson(const Json& json) {
    auto rawDate = json.find("date");
    const std::string dateText = rawDate == json.end() ? std::string("null") : textOf(*rawDate);
    auto parsed = platform::DateTime::parse(dateText);
    if (!parsed) return std::nullopt;
    const platform::DateTime day = hasZone(dateText) ? parsed->toUtc() : *parsed;

    ChangelogEntry entry;
    auto items = json.find("items");
    if (items != json.end() && items->is_array()) {
        for (const Json& element : *items) {
            if (!element.is_object()) continue;
            if (auto item = ChangelogItem::fromJson(element)) entry.items.push_back(std::move(*item));
        }
    }
    if (entry.items.empty()) return std::nullopt;
    auto headline = trimmedOptionalText(json, "headline", "changelog entry");
    if (headline && !headline->empty()) entry.headline = std::move(headline);
    entry.date = platform::DateTime::utc(day.year(), day.month(), day.day());
    return entry;
}

std::string ChangelogEntry::dateLabel() const {
    return englishMonthName(date.month()) + " " + std::to_string(date.day());
}

std::string ChangelogEntry::toString() const {
    return "ChangelogEntry(date: " + date.toIso8601() + ", headline: " + headline.value_or("null") +
           ", items: " + std::to_string(items.size()) + ")";
}

}  // namespace quorvane
