#include "devserver/areas/comments/comment_store.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace quorvane::devserver {
namespace {

bool digitsAt(const std::string& s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

std::int64_t commentMoment(const nlohmann::ordered_json& comment) {
    const std::string s = comment.value("createdAt", "");
    std::tm tm{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digitsAt(s, 0, 4, year) || !digitsAt(s, 5, 2, month) || !digitsAt(s, 8, 2, day) ||
        !digitsAt(s, 11, 2, hour) || !digitsAt(s, 14, 2, minute) || !digitsAt(s, 17, 2, second)) {
        return 0;
    }
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    std::int64_t us = static_cast<std::int64_t>(timegm(&tm)) * 1000000;
    std::size_t at = 19;
    if (at < s.size() && s[at] == '.') {
        std::int64_t scale = 100000;
        for (++at; at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])); ++at) {
            us += (s[at] - '0') * scale;
            scale /= 10;
        }
    }
    // An offset such as "+02:00" names local time ahead of UTC.
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
        int oh = 0, om = 0;
        if (digitsAt(s, at + 1, 2, oh)) {
            const std::size_t mAt = at + 3 < s.size() && s[at + 3] == ':' ? at + 4 : at + 3;
            digitsAt(s, mAt, 2, om);
            const std::int64_t offset = (oh * 3600 + om * 60) * std::int64_t{1000000};
            us += s[at] == '+' ? -offset : offset;
        }
    }
    return us;
}

std::vector<nlohmann::ordered_json> CommentStore::ofPost(const std::string& postId) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& c : comments) {
        if (c.value("postableId", "") == postId) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return commentMoment(a) < commentMoment(b); });
    return out;
}

}  // namespace quorvane::devserver
