#include "app/content/help/help_content.h"

#include <algorithm>

#include "app/utils/unicode_text.h"

#ifndef QUORVANE_SUPPORT_EMAIL
#define QUORVANE_SUPPORT_EMAIL "support@quorvane.app"
#endif
#ifndef QUORVANE_CONNECTOR_URL
#define QUORVANE_CONNECTOR_URL "https://api.quorvane.app/mcp"
#endif

namespace quorvane {

namespace {

std::vector<const HelpSection*> pointers(const std::vector<HelpSection>& sections) {
    std::vector<const HelpSection*> out;
    for (const auto& s : sections) out.push_back(&s);
    return out;
}

bool holds(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

}  // namespace

std::string HelpArticle::searchableText() const {
    std::string text = title + " " + summary;
    for (const auto& p : paragraphs) text += " " + p;
    for (const auto& s : steps) {
        text += " " + s.text;
        if (s.tip) text += " " + *s.tip;
    }
    for (const auto& n : platformNotes) text += " " + n.platform + " " + n.text;
    return text::toLower(text);
}

const std::vector<HelpSection>& HelpContent::guideSections() {
    static const std::vector<HelpSection> sections = makeGuideSections();
    return sections;
}

const std::vector<HelpSection>& HelpContent::faqSections() {
    static const std::vector<HelpSection> sections = makeFaqSections();
    return sections;
}

std::vector<const HelpSection*> HelpContent::guide() { return pointers(guideSections()); }
std::vector<const HelpSection*> HelpContent::faq() { return pointers(faqSections()); }

std::vector<const HelpSection*> HelpContent::all() {
    auto out = guide();
    for (const HelpSection* s : faq()) out.push_back(s);
    return out;
}

std::optional<HelpAnchor> HelpContent::findAnchor(const std::optional<std::string>& id,
                                                  const std::vector<const HelpSection*>& within) {
    if (!id) return std::nullopt;
    const std::string key = text::toLower(text::trim(*id));
    if (key.empty()) return std::nullopt;
    for (const HelpSection* section : within) {
        if (section->id == key) return HelpAnchor{};
        for (const auto& article : section->articles)
            if (article.id == key) return HelpAnchor{&article};
    }
    return std::nullopt;
}

std::vector<HelpSearchResult> HelpContent::search(const std::string& query,
                                                  const std::vector<const HelpSection*>& within) {
    const std::string needle = text::toLower(text::trim(query));
    if (needle.empty()) return {};
    std::vector<HelpSearchResult> first, second;
    for (const HelpSection* section : within) {
        const bool sectionHit = holds(text::toLower(section->title), needle);
        for (const auto& article : section->articles) {
            if (holds(text::toLower(article.title), needle) || holds(text::toLower(article.summary), needle))
                first.push_back({section, &article});
            else if (sectionHit || holds(article.searchableText(), needle))
                second.push_back({section, &article});
        }
    }
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const std::vector<std::string>& HelpContent::shippedScreenshots() {
    static const std::vector<std::string> shipped = [] {
        std::vector<std::string> out;
        for (const char* file : {"sign-in.png", "navigation.png", "create-case.png", "add-photos.png", "annotate.png",
                                 "manage-sharing.png", "export-card.png", "comments.png", "notifications.png",
                                 "veska-overview.png", "veska-ask-about-case.png", "invite-to-space.png",
                                 "space-members.png", "profile-settings.png", "work-history.png",
                                 "featured-cases.png", "report-bug.png", "delete-account.png"})
            out.push_back(std::string("assets/images/help/") + file);
        return out;
    }();
    return shipped;
}

bool HelpContent::isShipped(const std::optional<std::string>& screenshot) {
    if (!screenshot) return false;
    const auto& shipped = shippedScreenshots();
    return std::find(shipped.begin(), shipped.end(), *screenshot) != shipped.end();
}

std::string HelpContent::supportEmail() { return QUORVANE_SUPPORT_EMAIL; }
std::string HelpContent::connectorUrl() { return QUORVANE_CONNECTOR_URL; }

}  // namespace quorvane
