#include "app/views/spaces/utils/space_tree.h"

#include <glib.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

// Lower-cased, as UTF-16 code units: names compare in code-unit order.
std::u16string spaceSortKey(const std::string& name) {
    const std::string lower = text::toLower(name);
    glong written = 0;
    gunichar2* units = g_utf8_to_utf16(lower.c_str(), static_cast<glong>(lower.size()), nullptr, &written, nullptr);
    if (!units) return std::u16string(lower.begin(), lower.end());
    std::u16string out(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(written));
    g_free(units);
    return out;
}

int childKindRank(const SpaceModel& s) {
    if (!s.subspaceKind) return 1;
    return *s.subspaceKind == SubspaceKind::course ? 0 : 2;
}

bool isPracticeLocation(const SpaceModel& s) {
    return s.subspaceKind && *s.subspaceKind == SubspaceKind::practiceLocation;
}

int categoryRank(const std::optional<std::string>& templateId) {
    if (!templateId) return 1000;
    if (*templateId == "dental_school") return 0;
    if (*templateId == "private_practice") return 1;
    if (*templateId == "study_club") return 2;
    return 100;
}

bool isVowel(const std::string& c) { return c == "a" || c == "e" || c == "i" || c == "o" || c == "u"; }

bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && std::string_view(s).substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::vector<SpaceModel> SpaceTreeGroup::practiceLocations() const {
    std::vector<SpaceModel> out;
    for (const SpaceModel& c : children)
        if (isPracticeLocation(c)) out.push_back(c);
    return out;
}

bool SpaceTreeGroup::groupsPracticeLocations() const {
    return std::count_if(children.begin(), children.end(), isPracticeLocation) >= 2;
}

std::vector<SpaceModel> SpaceTreeGroup::directChildren() const {
    if (!groupsPracticeLocations()) return children;
    std::vector<SpaceModel> out;
    for (const SpaceModel& c : children)
        if (!isPracticeLocation(c)) out.push_back(c);
    return out;
}

std::vector<SpaceTreeGroup> buildSpaceTree(const std::vector<SpaceModel>& spaces) {
    std::set<std::string> ids;
    for (const SpaceModel& s : spaces) ids.insert(s.id);
    std::vector<SpaceModel> roots;
    std::map<std::string, std::vector<SpaceModel>> childrenOf;
    for (const SpaceModel& s : spaces) {
        if (!s.parentSpaceId || ids.count(*s.parentSpaceId) == 0)
            roots.push_back(s);
        else
            childrenOf[*s.parentSpaceId].push_back(s);
    }
    std::stable_sort(roots.begin(), roots.end(), [](const SpaceModel& a, const SpaceModel& b) {
        return spaceSortKey(a.name) < spaceSortKey(b.name);
    });
    std::vector<SpaceTreeGroup> out;
    out.reserve(roots.size());
    for (SpaceModel& root : roots) {
        std::vector<SpaceModel> children;
        if (auto it = childrenOf.find(root.id); it != childrenOf.end()) children = it->second;
        std::stable_sort(children.begin(), children.end(), [](const SpaceModel& a, const SpaceModel& b) {
            const int ra = childKindRank(a), rb = childKindRank(b);
            if (ra != rb) return ra < rb;
            return spaceSortKey(a.name) < spaceSortKey(b.name);
        });
        out.push_back(SpaceTreeGroup{std::move(root), std::move(children)});
    }
    return out;
}

std::vector<CategorySection> groupByCategory(const std::vector<SpaceTreeGroup>& groups) {
    std::vector<CategorySection> sections;
    std::map<std::optional<std::string>, std::size_t> bucketOf;
    for (const SpaceTreeGroup& g : groups) {
        const std::optional<std::string>& templateId = g.root.templateId;
        auto it = bucketOf.find(templateId);
        if (it == bucketOf.end()) {
            const auto& name = g.root.templateName;
            std::string label = name && !name->empty() ? *name : std::string("Other");
            it = bucketOf.emplace(templateId, sections.size()).first;
            sections.push_back(CategorySection{templateId, std::move(label), {}});
        }
        sections[it->second].groups.push_back(g);
    }
    std::stable_sort(sections.begin(), sections.end(), [](const CategorySection& a, const CategorySection& b) {
        const int ra = categoryRank(a.templateId), rb = categoryRank(b.templateId);
        if (ra != rb) return ra < rb;
        return spaceSortKey(a.label) < spaceSortKey(b.label);
    });
    return sections;
}

std::string pluralizeCategoryLabel(const std::string& label) {
    if (label.empty()) return label;
    std::vector<std::string> words = text::split(label, ' ');
    std::string& last = words.back();
    if (last.empty()) return label;
    const std::string lower = text::toLower(last);
    const std::vector<std::string> points = text::codePoints(lower);
    if (points.size() >= 2 && points.back() == "y" && !isVowel(points[points.size() - 2])) {
        last = last.substr(0, last.size() - 1) + "ies";
    } else if (endsWith(lower, "s") || endsWith(lower, "x") || endsWith(lower, "z") || endsWith(lower, "ch") ||
               endsWith(lower, "sh")) {
        last += "es";
    } else {
        last += "s";
    }
    return text::join(words, " ");
}

std::vector<SpaceModel> orderPracticeLocations(const std::vector<SpaceModel>& locations,
                                               const std::optional<std::string>& recentId) {
    std::vector<SpaceModel> out = locations;
    std::stable_sort(out.begin(), out.end(), [&](const SpaceModel& a, const SpaceModel& b) {
        if (recentId) {
            const bool ra = a.id == *recentId, rb = b.id == *recentId;
            if (ra != rb) return ra;
        }
        return spaceSortKey(a.name) < spaceSortKey(b.name);
    });
    return out;
}

MySpacesLayout buildMySpacesLayout(const std::vector<SpaceTreeGroup>& tree) {
    std::vector<SpaceTreeGroup> demos, real;
    for (const SpaceTreeGroup& g : tree) {
        if (g.root.isDemo) {
            demos.push_back(g);
            continue;
        }
        SpaceTreeGroup kept{g.root, {}};
        for (const SpaceModel& c : g.children)
            if (!c.isDemo) kept.children.push_back(c);
        real.push_back(std::move(kept));
    }
    MySpacesLayout layout;
    for (CategorySection& section : groupByCategory(demos))
        for (SpaceTreeGroup& g : section.groups) layout.allDemos.push_back(std::move(g));
    std::set<std::string> realTemplateIds;
    for (const SpaceTreeGroup& g : real) {
        if (g.root.templateId) realTemplateIds.insert(*g.root.templateId);
        for (const SpaceModel& c : g.children)
            if (c.templateId) realTemplateIds.insert(*c.templateId);
    }
    for (const SpaceTreeGroup& g : layout.allDemos) {
        const bool covered = g.root.templateId && realTemplateIds.count(*g.root.templateId) > 0;
        if (!covered) layout.visibleDemos.push_back(g);
    }
    layout.sections = groupByCategory(real);
    return layout;
}

}  // namespace quorvane
