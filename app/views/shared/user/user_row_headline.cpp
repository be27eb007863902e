#include "app/views/shared/user/user_row_headline.h"

#include <glib.h>

#include <vector>

#include "app/models/user/user_model.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

}  // namespace

std::optional<std::string> userRowHeadline(const UserModel& member, const std::optional<std::string>& fallback) {
    std::vector<std::string> parts;
    auto add = [&](const std::string& raw) {
        std::string part = platform::asciiTrim(raw);
        if (part.empty()) return;
        for (const auto& p : parts)
            if (p == part) return;
        parts.push_back(std::move(part));
    };
    add(member.shownPositionLabel().value_or(""));
    const std::string practice = platform::asciiTrim(member.practiceName.value_or(""));
    add(practice.empty() ? fallback.value_or("") : practice);
    std::string place;
    const std::string city = platform::asciiTrim(member.city.value_or(""));
    const std::string state = platform::asciiTrim(member.state.value_or(""));
    if (!city.empty() && !state.empty())
        place = city + ", " + state;
    else
        place = city.empty() ? state : city;
    add(place);
    if (parts.empty()) return std::nullopt;
    std::string out = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) out += " · " + parts[i];
    return out;
}

}  // namespace quorvane
