#include "app/views/cases/procedure/cdt_picker_rows.h"
#include "platform/base/ascii.h"

#include <algorithm>
#include <map>
#include <set>

namespace quorvane {

namespace {

void codeRows(std::vector<CdtPickerRow>& rows, const std::vector<CdtCode>& codes) {
    for (const auto& c : codes) rows.push_back({std::nullopt, c});
}

}  // namespace

std::string cdtBucketOf(const CdtCode& code) { return cdtCategoryForCode(code.code).value_or(code.category); }

std::vector<std::string> orderCdtChips(const std::vector<std::string>& preferredCategories) {
    std::vector<std::string> chips{kCdtChipForYou};
    std::set<std::string> placed;
    const auto& known = kCdtCategoryById();
    for (const auto& id : preferredCategories) {
        if (known.count(id) && placed.insert(id).second) chips.push_back(id);
    }
    for (const auto& row : kCdtCategories()) {
        if (placed.insert(row.id).second) chips.push_back(row.id);
    }
    chips.push_back(kCdtChipAll);
    return chips;
}

std::string cdtChipLabel(const std::string& chipId) {
    if (chipId == kCdtChipForYou) return "For you";
    if (chipId == kCdtChipAll) return "All";
    const auto& known = kCdtCategoryById();
    if (auto it = known.find(chipId); it != known.end()) return it->second.label + " (" + it->second.range + ")";
    return chipId;
}

std::vector<CdtPickerRow> cdtForYouRows(const std::vector<CdtCode>& activeCodes, const CdtUserPrefs& prefs) {
    std::map<std::string, const CdtCode*> byCode;
    for (const auto& c : activeCodes) byCode.emplace(c.code, &c);
    std::set<std::string> listed;
    std::vector<CdtPickerRow> rows;
    auto section = [&](const std::string& header, const std::vector<std::string>& codes) {
        std::vector<CdtCode> found;
        for (const auto& code : codes) {
            auto it = byCode.find(code);
            if (it == byCode.end() || !listed.insert(code).second) continue;
            found.push_back(*it->second);
        }
        if (found.empty()) return;
        rows.push_back({header, {}});
        codeRows(rows, found);
    };
    section("Favorites", prefs.favorites);
    section("Recent", prefs.recents);

    std::vector<const CdtCode*> common;
    for (const auto& c : activeCodes)
        if (c.isCommon) common.push_back(&c);
    if (common.empty())
        for (const auto& c : activeCodes)
            if (c.displayOrder < 100000) common.push_back(&c);
    if (common.empty())
        for (const auto& c : activeCodes) common.push_back(&c);

    std::vector<std::string> bucketOrder;
    std::map<std::string, std::vector<CdtCode>> groups;
    for (const CdtCode* c : common) {
        if (listed.count(c->code)) continue;
        const std::string bucket = cdtBucketOf(*c);
        if (!groups.count(bucket)) bucketOrder.push_back(bucket);
        groups[bucket].push_back(*c);
    }
    std::set<std::string> emitted;
    for (const auto& category : kCdtCategories()) {
        auto it = groups.find(category.id);
        if (it == groups.end()) continue;
        rows.push_back({"Common \xC2\xB7 " + category.label, {}});
        codeRows(rows, it->second);
        emitted.insert(category.id);
    }
    for (const auto& bucket : bucketOrder) {
        if (emitted.count(bucket)) continue;
        rows.push_back({"Common \xC2\xB7 " + bucket, {}});
        codeRows(rows, groups[bucket]);
    }
    return rows;
}

CdtPickerRows cdtPickerRows(const std::vector<CdtCode>& activeCodes, const CdtSearchIndex& index,
                            const std::string& activeChip, const std::string& query, const CdtUserPrefs& prefs) {
    CdtPickerRows out;
    const std::string q = platform::asciiTrim(query);
    CdtSearchIndex::Filter chipTest;
    if (activeChip != kCdtChipForYou && activeChip != kCdtChipAll)
        chipTest = [activeChip](const CdtCode& c) { return cdtBucketOf(c) == activeChip; };
    if (!q.empty() && CdtSearchIndex::isCodeQuery(q)) {
        codeRows(out.rows, index.search(q));
    } else if (!q.empty()) {
        auto found = index.search(q, chipTest);
        if (found.empty() && chipTest) out.elsewhere = index.search(q).size();
        codeRows(out.rows, found);
    } else if (activeChip == kCdtChipForYou) {
        out.rows = cdtForYouRows(activeCodes, prefs);
    } else {
        codeRows(out.rows, index.search("", chipTest));
    }
    return out;
}

std::string cdtEmptyTitle(const std::string& query) {
    const std::string q = platform::asciiTrim(query);
    if (!q.empty()) return "No matches for \"" + q + "\".";
    return "No codes in this category yet.";
}

}  // namespace quorvane
