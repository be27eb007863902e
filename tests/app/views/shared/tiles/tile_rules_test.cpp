// What the post tiles show, decided apart from the widgets: the case title
// and its fallbacks, the detail chips in order, the count labels, the share
// link of each kind, the photo count badge and the text of a Markdown body.
#include <gtest/gtest.h>

#include "app/views/shared/tiles/tile_rules.h"

namespace quorvane {
namespace {

CdtCodeList tileCodes() {
    CdtCode crown;
    crown.code = "D2740";
    crown.category = "restorative";
    crown.shortLabel = "  Porcelain crown ";
    crown.plainLabel = "Crown - porcelain/ceramic";
    return std::make_shared<const std::vector<CdtCode>>(std::vector<CdtCode>{crown});
}

TEST(TileRules, TheCaseTitleFallsBackToTheCodesShortLabelOnceTheListIsLoaded) {
    EXPECT_EQ(postableCaseTitle("Crown · Teeth #3, #4, #5", true, std::nullopt, nullptr), "Crown · #3-5");
    EXPECT_EQ(postableCaseTitle("Crown · Teeth #3, #4, #5", false, std::nullopt, nullptr), "Crown · Teeth #3, #4, #5");
    EXPECT_EQ(postableShownTitle(postableCaseTitle("  ", false, std::string("D2740"), nullptr)), "Untitled")
        << "before the list arrives";
    EXPECT_EQ(postableCaseTitle("", false, std::string("D2740"), tileCodes()), "Porcelain crown")
        << "the trimmed short label, not the display label";
    EXPECT_EQ(postableShownTitle(postableCaseTitle("", false, std::string("D9999"), tileCodes())), "Untitled");
    EXPECT_EQ(postableShownTitle("  Molar RCT \n"), "Molar RCT");
}

TEST(TileRules, DetailChipsComeInOrderCodeExtraTeethStatus) {
    EXPECT_EQ(postableDetailChips(std::string(" D3330 "), 2, std::string("14, 15"), std::string("Completed")),
              (std::vector<PostableChip>{{"D3330", false, "postable-case-code"},
                                         {"+2", false, "postable-case-extra-codes"},
                                         {"14", false, "postable-case-tooth"},
                                         {"15", false, "postable-case-tooth"},
                                         {"Completed", true, "postable-case-status"}}));
    EXPECT_EQ(postableDetailChips(std::nullopt, 3, std::nullopt, std::nullopt), std::vector<PostableChip>{})
        << "an extra-code count without a primary code: no + chip";
    EXPECT_EQ(postableDetailChips(std::string(""), 0, std::string(" ,3,, 4 "), std::string("  ")),
              (std::vector<PostableChip>{{"3", false, "postable-case-tooth"}, {"4", false, "postable-case-tooth"}}));
}

TEST(TileRules, CountLabelsNameTheCountWithItsNoun) {
    struct Case {
        const char* label;
        int count;
        const char* noun;
        const char* expected;
    };
    for (const Case& c : {Case{"Like", 0, "like", "Like"}, Case{"Like", 1, "like", "Like, 1 like"},
                          Case{"Liked", 2, "like", "Liked, 2 likes"}, Case{"Liked", 3, "like", "Liked, 3 likes"},
                          Case{"Comment", 0, "comment", "Comment"}, Case{"Comment", 1, "comment", "Comment, 1 comment"},
                          Case{"Comment", 12, "comment", "Comment, 12 comments"}}) {
        EXPECT_EQ(postableCountLabel(c.label, c.count, c.noun), c.expected);
    }
}

TEST(TileRules, ShareLinksFollowTheKind) {
    const std::string web = "https://app.quorvane.test/";
    EXPECT_EQ(postShareLink(web, PostKind::cases, "c1"), "https://app.quorvane.test/case/c1");
    EXPECT_EQ(postShareLink(web, PostKind::articles, "a1"), "https://app.quorvane.test/article/a1");
    EXPECT_EQ(postShareLink(web, PostKind::poll, "p1"), "https://app.quorvane.test/post/p1");
    EXPECT_EQ(postShareLink(web, PostKind::text, "t1"), "https://app.quorvane.test/post/t1");
}

TEST(TileRules, TheBadgeShowsFromTwoPhotos) {
    EXPECT_FALSE(photoCountBadge(0).has_value());
    EXPECT_FALSE(photoCountBadge(1).has_value());
    auto five = photoCountBadge(5);
    ASSERT_TRUE(five.has_value());
    EXPECT_EQ(five->text, "1 / 5");
    EXPECT_EQ(five->accessibleLabel, "5 photos");
}

TEST(TileRules, MarkdownTextKeepsHeadingsAndParagraphsOneALine) {
    struct Case {
        const char* name;
        const char* markdown;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"headings and paragraphs", "# Title\n\nFirst *para*.\n\n## Sub\n\nSecond", "Title\nFirst para.\nSub\nSecond"},
        {"a tight list has no paragraphs", "Intro\n\n- one\n- two\n\nOutro", "Intro\nOutro"},
        {"a loose list has them", "- one\n\n- two\n", "one\ntwo"},
        {"nested blocks", "> quoted\n>\n> > deeper\n\n1. item\n\n   inner para\n", "quoted\ndeeper\nitem\ninner para"},
        {"entities and breaks", "a &amp; b  \nc", "a & b\nc"},
        {"code is not text", "```\ncode\n```\n", ""},
        {"blank", "   \n\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(markdownTextOf(c.markdown), c.expected);
    }
}

TEST(TileRules, TheMarkdownTextIsKeptByPostAndText) {
    EXPECT_EQ(postableMarkdownText("p1", "# One"), "One");
    EXPECT_EQ(postableMarkdownText("p1", "# One"), "One");
    EXPECT_EQ(postableMarkdownText("p1", "# Two"), "Two") << "a changed text is converted again";
    EXPECT_EQ(postableMarkdownText("p2", "# One"), "One");
}

}  // namespace
}  // namespace quorvane
