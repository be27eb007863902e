// The help centre's content follows its tables; anchors and the two-tier
// search find what they should and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/content/help/help_content.h"

namespace {

using namespace quorvane;

struct Shape {
    std::string id;
    std::size_t paragraphs, steps, tips;
    std::vector<std::string> notes;
    std::string screenshot;
};

const std::vector<Shape>& guideShapes() {
    static const std::vector<Shape> shapes = {
        {"create-an-account", 2, 7, 2, {"iOS and Android", "Web"}, "invite-registration.png"},
        {"signing-in", 0, 4, 1, {"iOS", "Android", "Web", "Desktop"}, "sign-in.png"},
        {"reset-your-password", 0, 5, 1, {}, "password-reset.png"},
        {"finding-your-way-around", 0, 6, 0, {"iOS and Android", "Web and desktop"}, "navigation.png"},
        {"create-a-case", 1, 8, 2, {"All platforms"}, "create-case.png"},
        {"add-photos", 0, 6, 0, {"iOS and Android", "Web", "Desktop"}, "add-photos.png"},
        {"cloud-files", 1, 5, 1, {"iOS, Android and desktop", "Web", "A caveat about HEIC"}, "cloud-files.png"},
        {"annotate-a-photo", 1, 7, 1, {}, "annotate.png"},
        {"share-a-case-to-a-space", 0, 5, 1, {}, "manage-sharing.png"},
        {"export-a-case-card", 3, 6, 1, {"All platforms"}, "export-card.png"},
        {"comment-on-a-case", 0, 5, 0, {"All platforms"}, "comments.png"},
        {"notifications", 0, 5, 0, {"iOS and Android", "Web and desktop"}, "notifications.png"},
        {"what-veska-is", 3, 0, 0, {}, "veska-overview.png"},
        {"ask-veska-about-a-case", 0, 7, 1, {"All platforms", "Web and desktop"}, "veska-ask-about-case.png"},
        {"veska-actions", 2, 4, 0, {}, "veska-action-card.png"},
        {"veska-limits", 3, 0, 0, {}, "veska-limit.png"},
        {"join-a-space", 0, 6, 1, {}, "join-space.png"},
        {"invite-to-a-space", 0, 8, 4, {}, "invite-to-space.png"},
        {"roles-in-a-space", 5, 0, 0, {}, "space-members.png"},
        {"edit-your-profile", 0, 6, 0, {}, "profile-settings.png"},
        {"work-history", 0, 7, 0, {}, "work-history.png"},
        {"featured-cases", 0, 3, 0, {}, "featured-cases.png"},
        {"connect-an-ai-assistant", 4, 5, 1, {}, "connect-ai-assistant.png"},
        {"report-a-bug", 0, 7, 2, {}, "report-bug.png"},
        {"delete-your-account", 0, 6, 0, {}, "delete-account.png"},
    };
    return shapes;
}

std::vector<std::string> ids(const std::vector<HelpSearchResult>& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r.article->id);
    return out;
}

TEST(HelpContentTables, TheGuideFollowsItsTable) {
    std::vector<std::string> sectionIds;
    std::vector<const HelpArticle*> articles;
    for (const auto& s : HelpContent::guideSections()) {
        sectionIds.push_back(s.id);
        for (const auto& a : s.articles) articles.push_back(&a);
    }
    EXPECT_EQ(sectionIds, (std::vector<std::string>{"getting-started", "cases", "collaboration", "veska", "spaces",
                                                    "your-profile", "account-and-billing"}));
    ASSERT_EQ(articles.size(), guideShapes().size());
    std::size_t shown = 0;
    for (std::size_t i = 0; i < articles.size(); ++i) {
        const HelpArticle& a = *articles[i];
        const Shape& shape = guideShapes()[i];
        SCOPED_TRACE(shape.id);
        EXPECT_EQ(a.id, shape.id);
        EXPECT_EQ(a.paragraphs.size(), shape.paragraphs);
        EXPECT_EQ(a.steps.size(), shape.steps);
        std::size_t tips = 0;
        for (const auto& s : a.steps) tips += s.tip ? 1 : 0;
        EXPECT_EQ(tips, shape.tips);
        std::vector<std::string> labels;
        for (const auto& n : a.platformNotes) labels.push_back(n.platform);
        EXPECT_EQ(labels, shape.notes);
        EXPECT_EQ(a.screenshot, "assets/images/help/" + shape.screenshot);
        EXPECT_FALSE(a.summary.empty());
        if (HelpContent::isShipped(a.screenshot)) ++shown;
    }
    EXPECT_EQ(shown, 18u);
    EXPECT_EQ(HelpContent::shippedScreenshots().size(), 18u);
}

TEST(HelpContentTables, TheFaqIsParagraphsOnlyWithOneNote) {
    std::set<std::string> seen;
    std::size_t articles = 0, notes = 0;
    std::vector<std::string> sectionIds;
    for (const HelpSection* s : HelpContent::all()) {
        EXPECT_TRUE(seen.insert(s->id).second) << s->id;
        for (const auto& a : s->articles) EXPECT_TRUE(seen.insert(a.id).second) << a.id;
    }
    for (const auto& s : HelpContent::faqSections()) {
        sectionIds.push_back(s.id);
        for (const auto& a : s.articles) {
            ++articles;
            EXPECT_EQ(a.id.rfind("faq-", 0), 0u);
            EXPECT_TRUE(a.steps.empty());
            EXPECT_FALSE(a.screenshot);
            EXPECT_FALSE(a.paragraphs.empty());
            notes += a.platformNotes.size();
        }
    }
    EXPECT_EQ(sectionIds,
              (std::vector<std::string>{"faq-accounts", "faq-privacy", "faq-platforms", "faq-data", "faq-support"}));
    EXPECT_EQ(articles, 20u);
    EXPECT_EQ(notes, 1u);
    EXPECT_EQ(HelpContent::all().size(), 12u);
    EXPECT_EQ(seen.size(), 12u + 45u);
}

TEST(HelpContentTables, TheCopyNamesTheConfiguredAddresses) {
    auto find = [](const std::string& id) { return HelpContent::findAnchor(id)->article; };
    EXPECT_NE(find("faq-contact-support")->searchableText().find(HelpContent::supportEmail()), std::string::npos);
    EXPECT_NE(find("connect-an-ai-assistant")->searchableText().find(HelpContent::connectorUrl()), std::string::npos);
}

TEST(HelpAnchors, IdsAreTrimmedAndLowerCasedAndResolvedWithinTheirSections) {
    auto article = HelpContent::findAnchor("  EXPORT-A-Case-Card ");
    ASSERT_TRUE(article);
    ASSERT_NE(article->article, nullptr);
    EXPECT_EQ(article->article->title, "Export a case card");
    auto section = HelpContent::findAnchor("spaces");
    ASSERT_TRUE(section);
    EXPECT_EQ(section->article, nullptr);
    EXPECT_FALSE(HelpContent::findAnchor("faq-accounts", HelpContent::guide()));
    EXPECT_TRUE(HelpContent::findAnchor("faq-accounts", HelpContent::faq()));
    EXPECT_FALSE(HelpContent::findAnchor("create-a-case", HelpContent::faq()));
    EXPECT_FALSE(HelpContent::findAnchor(""));
    EXPECT_FALSE(HelpContent::findAnchor("   "));
    EXPECT_FALSE(HelpContent::findAnchor(std::nullopt));
    EXPECT_FALSE(HelpContent::findAnchor("nothing-here"));
}

TEST(HelpSearch, TwoTiersInContentOrder) {
    EXPECT_TRUE(HelpContent::search("   ").empty());
    EXPECT_TRUE(HelpContent::search("").empty());

    // Title and summary hits first, in content order (a FAQ one before any guide text hit)...
    const auto spaces = ids(HelpContent::search("Spaces"));
    ASSERT_GE(spaces.size(), 5u);
    EXPECT_EQ(spaces[0], "finding-your-way-around");
    EXPECT_EQ(spaces[1], "faq-who-sees-my-case");
    // ...then every other article holding it, which takes in the whole section titled "Spaces".
    auto at = [&](const std::string& id) { return std::find(spaces.begin(), spaces.end(), id) - spaces.begin(); };
    const std::vector<std::string> sectionOrder = {"join-a-space", "invite-to-a-space", "roles-in-a-space"};
    for (const auto& id : sectionOrder) EXPECT_LT(at(id), static_cast<long>(spaces.size())) << id;
    EXPECT_LT(at("share-a-case-to-a-space"), at("join-a-space"));
    EXPECT_LT(at("join-a-space"), at("invite-to-a-space"));
    EXPECT_LT(at("invite-to-a-space"), at("roles-in-a-space"));
    EXPECT_EQ(std::set<std::string>(spaces.begin(), spaces.end()).size(), spaces.size());

    for (const auto& r : HelpContent::search("a", HelpContent::faq())) EXPECT_EQ(r.article->id.rfind("faq-", 0), 0u);
    for (const auto& r : HelpContent::search("a", HelpContent::guide())) EXPECT_NE(r.article->id.rfind("faq-", 0), 0u);
    for (const auto& r : HelpContent::search("annotate")) EXPECT_EQ(r.section->articles.empty(), false);
    EXPECT_EQ(ids(HelpContent::search("annotate"))[0], "annotate-a-photo");
}

TEST(HelpSearch, ExtraPartsAreNotSearchedAndPhrasesMatchAsOnePiece) {
    HelpArticle a;
    a.id = "probe";
    a.title = "Probe";
    a.summary = "Summary";
    a.paragraphs = {"Visible words here."};
    a.extraParagraphs = {"hidden paragraph phrase"};
    a.extraSteps = {HelpStep{"hidden step phrase", std::string("hidden tip phrase")}};
    a.extraPlatformNotes = {HelpPlatformNote{"Desktop", "hidden note phrase"}};
    a.steps = {HelpStep{"Open it", std::string("Tip Words")}};
    a.platformNotes = {HelpPlatformNote{"Web", "Note Words"}};
    HelpSection section{"probe-section", "Probe section", "x", {a}};
    const std::vector<const HelpSection*> within = {&section};
    for (const char* hidden : {"hidden paragraph", "hidden step", "hidden tip", "hidden note"})
        EXPECT_TRUE(HelpContent::search(hidden, within).empty()) << hidden;
    for (const char* shown : {"visible words", "tip words", "web note words", "OPEN IT"})
        EXPECT_EQ(HelpContent::search(shown, within).size(), 1u) << shown;
    EXPECT_TRUE(HelpContent::search("words visible", within).empty());
    EXPECT_EQ(a.searchableText(), "probe summary visible words here. open it tip words web note words");
}

}  // namespace
