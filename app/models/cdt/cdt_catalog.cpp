#include "app/models/cdt/cdt_catalog.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/base/ascii.h"

namespace quorvane {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordChar(char c) { return (c >= 'a' && c <= 'z') || isDigit(c); }


// The four digits of "D" and four digits, after trimming and upper-casing.
std::optional<int> codeNumber(std::string_view code) {
    const std::string t = platform::asciiUpper(platform::asciiTrim(code));
    if (t.size() != 5 || t[0] != 'D') return std::nullopt;
    int n = 0;
    for (std::size_t i = 1; i < 5; ++i) {
        if (!isDigit(t[i])) return std::nullopt;
        n = n * 10 + (t[i] - '0');
    }
    return n;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        if (isWordChar(c)) {
            current.push_back(c);
        } else if (!current.empty()) {
            out.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

using LabelIndex = std::unordered_map<std::string, const CdtCode*>;

// One index per live list object; a list that went away leaves a dead
// entry that the next build sweeps out.
struct LabelIndexCache {
    struct Held {
        std::weak_ptr<const std::vector<CdtCode>> list;
        std::shared_ptr<const LabelIndex> index;
    };
    std::mutex lock;
    std::unordered_map<const std::vector<CdtCode>*, Held> byList;
};

LabelIndexCache& labelIndexCache() {
    static LabelIndexCache cache;
    return cache;
}

std::shared_ptr<const LabelIndex> labelIndexOf(const CdtCodeList& codes) {
    LabelIndexCache& cache = labelIndexCache();
    std::lock_guard guard(cache.lock);
    auto found = cache.byList.find(codes.get());
    if (found != cache.byList.end()) {
        // The same address may hold a newer list after the old one died.
        if (found->second.list.lock() == codes) return found->second.index;
        cache.byList.erase(found);
    }
    std::erase_if(cache.byList, [](const auto& entry) { return entry.second.list.expired(); });
    auto index = std::make_shared<LabelIndex>();
    index->reserve(codes->size());
    for (const CdtCode& c : *codes) (*index)[c.code] = &c;
    cache.byList.emplace(codes.get(), LabelIndexCache::Held{codes, index});
    return index;
}

const std::array<const char*, 14> kPerToothPerioCodes{"D4212", "D4249", "D4268", "D4270", "D4273",
                                                      "D4274", "D4275", "D4276", "D4277", "D4278",
                                                      "D4283", "D4285", "D4322", "D4323"};

}  // namespace

const std::array<CdtCategoryInfo, 12>& kCdtCategories() {
    static const std::array<CdtCategoryInfo, 12> table{{
        {"diagnostic", "Diagnostic", "D0000s"},
        {"preventive", "Preventive", "D1000s"},
        {"restorative", "Restorative", "D2000s"},
        {"endodontics", "Endodontics", "D3000s"},
        {"periodontics", "Periodontics", "D4000s"},
        {"prosth_removable", "Removable prosth", "D5000-D5899"},
        {"maxillofacial", "Maxillofacial prosth", "D5900s"},
        {"prosth_implant", "Implants", "D6000-D6199"},
        {"prosth_fixed", "Fixed prosth", "D6200-D6999"},
        {"oral_surgery", "Oral Surgery", "D7000s"},
        {"orthodontics", "Orthodontics", "D8000s"},
        {"adjunctive", "Adjunctive", "D9000s"},
    }};
    return table;
}

const std::map<std::string, CdtCategoryInfo, std::less<>>& kCdtCategoryById() {
    static const auto byId = [] {
        std::map<std::string, CdtCategoryInfo, std::less<>> m;
        for (const auto& row : kCdtCategories()) m.emplace(row.id, row);
        return m;
    }();
    return byId;
}

std::optional<std::string> cdtCategoryForCode(std::string_view code) {
    const std::optional<int> n = codeNumber(code);
    if (!n) return std::nullopt;
    struct Bound {
        int below;
        const char* id;
    };
    static constexpr Bound bounds[] = {{1000, "diagnostic"},     {2000, "preventive"},    {3000, "restorative"},
                                       {4000, "endodontics"},    {5000, "periodontics"},  {5900, "prosth_removable"},
                                       {6000, "maxillofacial"},  {6200, "prosth_implant"}, {7000, "prosth_fixed"},
                                       {8000, "oral_surgery"},   {9000, "orthodontics"}};
    for (const Bound& b : bounds) {
        if (*n < b.below) return std::string(b.id);
    }
    return std::string("adjunctive");
}

bool cdtCodeRequiresTooth(std::string_view code) {
    const std::optional<int> n = codeNumber(code);
    if (!n) return false;
    char text[6];
    std::snprintf(text, sizeof text, "D%04d", *n);
    for (const char* c : kPerToothPerioCodes) {
        if (std::string_view(c) == text) return true;
    }
    struct Range {
        int from, to;
    };
    static constexpr Range ranges[] = {{2000, 2998}, {3000, 3998}, {6010, 6013}, {6205, 6794},
                                       {7111, 7251}, {7270, 7272}, {7280, 7280}};
    for (const Range& r : ranges) {
        if (*n >= r.from && *n <= r.to) return true;
    }
    return false;
}

std::string categoryDisplayLabel(std::string_view categoryId) {
    const auto& byId = kCdtCategoryById();
    if (auto found = byId.find(categoryId); found != byId.end()) return found->second.label;
    std::string out;
    std::size_t start = 0;
    while (start <= categoryId.size()) {
        std::size_t end = categoryId.find('_', start);
        if (end == std::string_view::npos) end = categoryId.size();
        std::string piece(categoryId.substr(start, end - start));
        if (!piece.empty()) {
            piece[0] = platform::asciiUpper(piece[0]);
            if (!out.empty()) out.push_back(' ');
            out += piece;
        }
        start = end + 1;
    }
    return out;
}

std::optional<CdtCode> findCdtCode(const std::optional<std::string>& code, const CdtCodeList& codes) {
    if (!code || code->empty() || !codes || codes->empty()) return std::nullopt;
    std::shared_ptr<const LabelIndex> index = labelIndexOf(codes);
    auto found = index->find(*code);
    if (found == index->end()) return std::nullopt;
    return *found->second;
}

std::optional<std::string> getShortLabel(const std::optional<std::string>& code, const CdtCodeList& codes) {
    std::optional<CdtCode> found = findCdtCode(code, codes);
    if (!found) return std::nullopt;
    return found->displayLabel();
}

CdtSearchIndex::CdtSearchIndex(const std::vector<CdtCode>& codes) {
    entries_.reserve(codes.size());
    for (const CdtCode& c : codes) {
        Entry e;
        e.code = c;
        if (c.code.size() >= 2) e.digits = c.code.substr(1);
        e.lowerCode = platform::asciiLower(c.code);
        std::string hay = c.displayLabel();
        if (c.plainLabel && *c.plainLabel != c.shortLabel) hay += " " + c.shortLabel;
        std::string sub = c.subcategory.value_or("");
        std::replace(sub.begin(), sub.end(), '_', ' ');
        hay += " " + sub;
        const auto& byId = kCdtCategoryById();
        auto category = byId.find(c.category);
        hay += " " + (category != byId.end() ? category->second.label : c.category);
        e.haystack = platform::asciiLower(hay);
        e.tokens = words(e.haystack);
        entries_.push_back(std::move(e));
    }
}

bool CdtSearchIndex::isCodeQuery(std::string_view query) {
    std::string q;
    for (char c : platform::asciiLower(platform::asciiTrim(query))) {
        if (!platform::isAsciiSpace(c)) q.push_back(c);
    }
    std::string_view rest = q;
    if (!rest.empty() && rest.front() == 'd') rest.remove_prefix(1);
    if (rest.empty() || rest.size() > 4) return false;
    return std::all_of(rest.begin(), rest.end(), isDigit);
}

std::vector<CdtCode> CdtSearchIndex::search(std::string_view query, const Filter& where) const {
    const std::string q = platform::asciiLower(platform::asciiTrim(query));
    auto passes = [&](const Entry& e) { return !where || where(e.code); };
    std::vector<CdtCode> out;
    if (q.empty()) {
        for (const Entry& e : entries_) {
            if (passes(e)) out.push_back(e.code);
        }
        return out;
    }
    // Scores are kept doubled so the common bonus of one half stays whole.
    struct Match {
        const Entry* entry;
        int score;
    };
    std::vector<Match> matches;
    std::string compact;
    for (char c : q) {
        if (!platform::isAsciiSpace(c)) compact.push_back(c);
    }
    if (isCodeQuery(compact)) {
        const std::string d = compact.front() == 'd' ? compact.substr(1) : compact;
        const bool containment = !(compact.front() == 'd' || d.size() <= 2);
        for (const Entry& e : entries_) {
            if (!passes(e)) continue;
            int score;
            if (e.digits == d)
                score = 0;
            else if (startsWith(e.digits, d))
                score = 2;
            else if (containment && e.digits.find(d) != std::string::npos)
                score = 4;
            else
                continue;
            matches.push_back({&e, score});
        }
    } else {
        const std::vector<std::string> terms = words(q);
        if (terms.empty()) return out;
        for (const Entry& e : entries_) {
            if (!passes(e)) continue;
            int total = 0;
            bool all = true;
            for (const std::string& term : terms) {
                // Every token lies in the haystack, so a term the haystack
                // lacks can only match the code; most entries stop here.
                if (e.haystack.find(term) == std::string::npos) {
                    if (startsWith(e.lowerCode, term)) {
                        total += 2;
                        continue;
                    }
                    all = false;
                    break;
                }
                const bool tokenPrefix = std::any_of(e.tokens.begin(), e.tokens.end(),
                                                     [&](const std::string& t) { return startsWith(t, term); });
                if (tokenPrefix) continue;
                total += startsWith(e.lowerCode, term) ? 2 : 4;
            }
            if (!all) continue;
            if (e.code.isCommon) total -= 1;
            matches.push_back({&e, total});
        }
    }
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.score != b.score) return a.score < b.score;
        if (a.entry->code.displayOrder != b.entry->code.displayOrder)
            return a.entry->code.displayOrder < b.entry->code.displayOrder;
        return a.entry->code.code < b.entry->code.code;
    });
    out.reserve(matches.size());
    for (const Match& m : matches) out.push_back(m.entry->code);
    return out;
}

}  // namespace quorvane
