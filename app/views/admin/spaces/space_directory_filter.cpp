#include "app/views/admin/spaces/space_directory_filter.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace quorvane {
namespace {

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `needle` is already lower-cased ASCII: no copy of the haystack is made.
bool containsAsciiFolded(const std::string& haystack, const std::string& needle) {
    if (needle.size() > haystack.size()) return false;
    auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                          [](char h, char n) { return asciiLower(h) == n; });
    return it != haystack.end();
}

std::string utf8Lower(const std::string& text) {
    std::unique_ptr<gchar, decltype(&g_free)> lowered(g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size())),
                                                      &g_free);
    return lowered ? std::string(lowered.get()) : text;
}

class QueryMatch {
public:
    explicit QueryMatch(const std::string& query) : ascii_(isAscii(query)) {
        needle_ = ascii_ ? query : utf8Lower(query);
        if (ascii_) std::transform(needle_.begin(), needle_.end(), needle_.begin(), asciiLower);
    }
    bool empty() const { return needle_.empty(); }
    bool in(const std::string& text) const {
        if (ascii_ && isAscii(text)) return containsAsciiFolded(text, needle_);
        return utf8Lower(text).find(needle_) != std::string::npos;
    }

private:
    bool ascii_;
    std::string needle_;
};

}  // namespace

std::vector<const AdminSpaceModel*> filterAndSort(const std::vector<AdminSpaceModel>& spaces,
                                                  const SpaceDirectoryFilters& filters) {
    const QueryMatch match(filters.query);
    std::vector<const AdminSpaceModel*> kept;
    kept.reserve(spaces.size());
    for (const AdminSpaceModel& s : spaces) {
        if (filters.templateId && s.templateId != filters.templateId) continue;
        if (filters.isPrivate && s.isPrivate != *filters.isPrivate) continue;
        if (!match.empty() && !match.in(s.name) && !(s.ownerEmail && match.in(*s.ownerEmail))) continue;
        kept.push_back(&s);
    }
    const bool up = filters.ascending;
    if (filters.sortKey == "created_at") {
        std::sort(kept.begin(), kept.end(), [up](const AdminSpaceModel* a, const AdminSpaceModel* b) {
            if (!a->createdAt || !b->createdAt) return a->createdAt.has_value() && !b->createdAt.has_value();
            const auto x = a->createdAt->microsecondsSinceEpoch(), y = b->createdAt->microsecondsSinceEpoch();
            return up ? x < y : y < x;
        });
    } else if (filters.sortKey == "member_count") {
        std::sort(kept.begin(), kept.end(), [up](const AdminSpaceModel* a, const AdminSpaceModel* b) {
            return up ? a->memberCount < b->memberCount : b->memberCount < a->memberCount;
        });
    } else {
        std::sort(kept.begin(), kept.end(), [up](const AdminSpaceModel* a, const AdminSpaceModel* b) {
            return up ? a->name < b->name : b->name < a->name;
        });
    }
    return kept;
}

}  // namespace quorvane
