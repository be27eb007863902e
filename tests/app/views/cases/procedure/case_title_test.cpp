// Derived case titles, their tooth labels and the stage status, from the
// edge cases a case's author and the tiles meet.
#include "app/views/cases/procedure/case_title.h"

#include <gtest/gtest.h>

#include "platform/async/test_event_loop.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

const std::string kDot = " \xC2\xB7 ";

CdtCode titleCode(std::string c, std::string shortLabel, std::string category = "restorative") {
    CdtCode out;
    out.code = std::move(c);
    out.shortLabel = std::move(shortLabel);
    out.category = std::move(category);
    return out;
}

TEST(DeriveTitle, JoinsTheTrimmedPartsWithAMiddleDot) {
    struct Case {
        std::string label;
        std::optional<std::string> site;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"", std::string("Tooth #3"), ""},
        {"   ", std::string("Tooth #3"), ""},
        {"Crown", std::string("  "), "Crown"},
        {"Crown", std::nullopt, "Crown"},
        {"Crown", std::string("Tooth #3"), "Crown" + kDot + "Tooth #3"},
        {"  Crown ", std::string(" #3-5 "), "Crown" + kDot + "#3-5"},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> site;
        if (c.site) site = *c.site;
        EXPECT_EQ(deriveTitle(c.label, site), c.title) << c.label;
    }
}

TEST(TemplateCaseTitle, CategoryAdjectiveAndSitePhrase) {
    struct Case {
        std::optional<std::string> category;
        std::optional<ToothSiteSelection> site;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"endodontics", ToothSiteSelection::teeth({19}), "Endodontic case, tooth 19"},
        {"endodontics", ToothSiteSelection::teeth({19, 20}), "Endodontic case, #19-20"},
        {"endodontics", ToothSiteSelection("ur", "Quadrant ur", ToothSiteMode::quadrant), "Endodontic case, upper right quadrant"},
        {"endodontics", ToothSiteSelection("Both", "Both arches", ToothSiteMode::arch), "Endodontic case, both arches"},
        {"endodontics", ToothSiteSelection("XX", "Quadrant XX", ToothSiteMode::quadrant), "Endodontic case"},
        {"endodontics", ToothSiteSelection("  ", "", ToothSiteMode::tooth), "Endodontic case"},
        {"endodontics", ToothSiteSelection("8", "?", ToothSiteMode::tooth, {"x"}), "Endodontic case, tooth 8"},
        {"periodontics", ToothSiteSelection::teeth({3, 4, 5, 14}), "Periodontal case, #3-5, #14"},
        {"prosth_removable", ToothSiteSelection::arch("lower"), "Removable prosthodontic case, lower arch"},
        {std::nullopt, ToothSiteSelection::teeth({19}), ""},
        {"unknown", std::nullopt, ""},
        {"maxillofacial", ToothSiteSelection("upper", "Upper arch", ToothSiteMode::none), "Maxillofacial prosthetic case"},
        {"adjunctive", std::nullopt, "Adjunctive case"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(templateCaseTitle({c.category, c.site}), c.title) << c.category.value_or("(none)");
    }
}

TEST(ComposeCaseTitle, CodeAndSiteLabelElseTheTemplate) {
    TemplateTitleSuggester suggester;
    const CaseTitleInputs inputs{"endodontics", ToothSiteSelection::teeth({3})};
    EXPECT_EQ(composeCaseTitle(titleCode("D2740", "Crown"), inputs, suggester), "Crown" + kDot + "Tooth #3");
    EXPECT_EQ(composeCaseTitle(titleCode("D2740", "Crown"), {"restorative", std::nullopt}, suggester), "Crown");
    EXPECT_EQ(composeCaseTitle(titleCode("D2740", " "), inputs, suggester), "");
    EXPECT_EQ(composeCaseTitle(std::nullopt, inputs, suggester), "Endodontic case, tooth 3");

    platform::TestEventLoop loop;
    platform::ProviderContainer container;
    auto provided = platform::read(container, caseTitleSuggesterProvider);
    ASSERT_TRUE(provided);
    EXPECT_NE(dynamic_cast<const TemplateTitleSuggester*>(provided.get()), nullptr);
}

TEST(CompactToothLabel, RunsWithinOneArch) {
    struct Case {
        std::vector<int> numbers;
        std::string label;
    };
    const std::vector<Case> cases = {
        {{5, 3, 4, 4, 14}, "#3-5, #14"}, {{16, 17}, "#16, #17"}, {{33, 34}, "#33, #34"}, {{8}, "#8"},
        {{}, ""},                        {{0, 1}, "#0, #1"},     {{17, 18, 19, 32}, "#17-19, #32"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "#1-16"},
    };
    for (const auto& c : cases) EXPECT_EQ(compactToothLabel(c.numbers), c.label) << c.label;
}

TEST(CompactDerivedTitle, TeethListsBecomeRuns) {
    struct Case {
        std::string title;
        std::string compact;
    };
    const std::vector<Case> cases = {
        {"Crown" + kDot + "Teeth #3, #4, #5", "Crown" + kDot + "#3-5"},
        {"Crown" + kDot + "Teeth #3", "Crown" + kDot + "Teeth #3"},
        {"teeth 3, 4, 9 and Teeth #16, #17", "#3-4, #9 and #16, #17"},
        {"Toteeth #3, #4", "Toteeth #3, #4"},
        {"No teeth here", "No teeth here"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(compactDerivedTitle(c.title), c.compact) << c.title;
}

TEST(ToothLabelFromDerivedTitle, TheTailAfterTheLastSeparator) {
    struct Case {
        std::string title;
        std::optional<std::string> label;
    };
    const std::vector<Case> cases = {
        {"Crown" + kDot + "Tooth #3", "#3"},
        {"Crown" + kDot + "tooth #30  ", "#30"},
        {"Crown", std::nullopt},
        {"Endodontic case, #19-20", "#19-20"},
        {"Crown" + kDot + "Teeth #3, #4, #5", "#3-5"},
        {"#8", "#8"},
        {"Crown" + kDot + "Quadrant UR", std::nullopt},
        {"Crown #3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(toothLabelFromDerivedTitle(c.title), c.label) << c.title;
}

TEST(ComputeStatusFromPhotoStages, FollowUpThenCompletionThenInProgress) {
    using S = std::optional<std::string>;
    struct Case {
        std::vector<S> stages;
        std::string status;
    };
    const std::vector<Case> cases = {
        {{}, "planned"},
        {{S{}, S{"  "}, S{""}}, "planned"},
        {{S{"intraop"}, S{"final"}}, "completed"},
        {{S{"final"}, S{"followup"}}, "followup"},
        {{S{"isolation"}}, "in_progress"},
        {{S{" healing "}}, "in_progress"},
        {{S{"pre_op"}}, "planned"},
        {{S{"FINAL"}}, "planned"},
        {{S{"arrest_check"}, S{"monitoring"}}, "completed"},
    };
    for (const auto& c : cases) EXPECT_EQ(computeStatusFromPhotoStages(c.stages), c.status);
}

}  // namespace
}  // namespace quorvane
