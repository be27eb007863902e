#pragma once
// The help centre's content: the how-to guide and the FAQ as sections of
// articles, fixed when the program is built, with the anchor lookup and the
// two-tier search the help pages use. Article and section ids are a public
// vocabulary: other screens link to them ("/help/guide?section=spaces").
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

enum class HelpAvailability { available };

struct HelpStep {
    std::string text;
    std::optional<std::string> tip;
};

struct HelpPlatformNote {
    std::string platform;  // a short label ("Desktop", "All platforms")
    std::string text;
};

struct HelpArticle {
    std::string id;
    std::string title;
    std::string summary;
    std::vector<std::string> paragraphs;
    std::vector<std::string> extraParagraphs;  // not searched
    std::vector<HelpStep> steps;
    std::vector<HelpStep> extraSteps;  // not searched
    std::vector<HelpPlatformNote> platformNotes;
    std::vector<HelpPlatformNote> extraPlatformNotes;  // not searched
    std::optional<std::string> screenshot;              // "assets/images/help/<file>"
    HelpAvailability availability = HelpAvailability::available;

    // Title, summary, paragraphs, steps with their tips and notes with their
    // labels, lower-cased; the extra parts are left out.
    std::string searchableText() const;
};

struct HelpSection {
    std::string id;
    std::string title;
    std::string summary;
    std::vector<HelpArticle> articles;
};

struct HelpAnchor {
    // None: the id named a section.
    const HelpArticle* article = nullptr;
};

struct HelpSearchResult {
    const HelpSection* section = nullptr;
    const HelpArticle* article = nullptr;
};

class HelpContent {
public:
    static const std::vector<HelpSection>& guideSections();
    static const std::vector<HelpSection>& faqSections();
    // The guide's sections followed by the FAQ's.
    static std::vector<const HelpSection*> all();
    static std::vector<const HelpSection*> guide();
    static std::vector<const HelpSection*> faq();

    // The section or article with that id (trimmed, lower-cased) within
    // the sections; none for none, blanks or an unknown id.
    static std::optional<HelpAnchor> findAnchor(const std::optional<std::string>& id,
                                                const std::vector<const HelpSection*>& within = all());
    // Articles whose title or summary holds the query first, then those
    // whose text or section title does, each in content order.
    static std::vector<HelpSearchResult> search(const std::string& query,
                                                const std::vector<const HelpSection*>& within = all());

    // The screenshots that ship; an article names others that do not.
    static const std::vector<std::string>& shippedScreenshots();
    static bool isShipped(const std::optional<std::string>& screenshot);
    static std::string supportEmail();
    static std::string connectorUrl();
};

// The two halves, defined beside their copy.
std::vector<HelpSection> makeGuideSections();
std::vector<HelpSection> makeFaqSections();

}  // namespace quorvane
