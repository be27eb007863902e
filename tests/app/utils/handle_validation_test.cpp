#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/utils/handle_validation.h"

using namespace quorvane;

TEST(HandleValidation, Normalize) {
    EXPECT_EQ(HandleValidation::normalize("  @@Dr_Ana  "), "dr_ana");
    EXPECT_EQ(HandleValidation::normalize("@ ana"), " ana");  // nothing trimmed after the "@"
    EXPECT_EQ(HandleValidation::normalize("ÁNA"), "ána");
}

TEST(HandleValidation, Validate) {
    struct Case {
        std::string text;
        std::optional<HandleProblem> problem;
    };
    const Case cases[] = {
        {"", HandleProblem::empty},
        {"   ", HandleProblem::empty},
        {"@@", HandleProblem::empty},
        {"ab", HandleProblem::tooShort},
        {"abc", std::nullopt},
        {std::string(30, 'a'), std::nullopt},
        {std::string(31, 'a'), HandleProblem::tooLong},
        {"ana-ruiz", HandleProblem::illegalCharacter},
        {"ana.ruiz", HandleProblem::illegalCharacter},
        {"@ ana", HandleProblem::illegalCharacter},
        {"@-ana", HandleProblem::illegalCharacter},
        {"ána", HandleProblem::illegalCharacter},
        {"Admin", HandleProblem::reserved},
        {"@support", HandleProblem::reserved},
        {"no_reply", HandleProblem::reserved},
        {"zenthoral", HandleProblem::reserved},
        {"me", HandleProblem::tooShort},  // reserved, but the length rule comes first
        {"dr_ana_2", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HandleValidation::validate(c.text), c.problem) << c.text;
        EXPECT_EQ(HandleValidation::isValid(c.text), !c.problem.has_value()) << c.text;
    }
}

TEST(HandleValidation, DescribeAndTextForm) {
    EXPECT_EQ(HandleValidation::describe(std::nullopt), std::nullopt);
    EXPECT_EQ(HandleValidation::describe(HandleProblem::empty), std::nullopt);
    EXPECT_EQ(HandleValidation::describe(HandleProblem::tooShort), "Handles are at least 3 characters.");
    EXPECT_EQ(HandleValidation::describe(HandleProblem::tooLong), "Handles are at most 30 characters.");
    EXPECT_EQ(HandleValidation::describe(HandleProblem::illegalCharacter),
              "Use lowercase letters, numbers and underscores only.");
    EXPECT_EQ(HandleValidation::describe(HandleProblem::reserved), "That handle is reserved.");
    EXPECT_EQ(toString(HandleProblem::illegalCharacter), "HandleProblem.illegalCharacter");
}

TEST(HandleValidation, SuggestFrom) {
    EXPECT_EQ(HandleValidation::suggestFrom("Mary-Ann", "O'Brien"), "drmaryannobrien");
    EXPECT_EQ(HandleValidation::suggestFrom("", ""), std::nullopt);
    EXPECT_EQ(HandleValidation::suggestFrom(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(HandleValidation::suggestFrom("  ", "---"), std::nullopt);
    EXPECT_EQ(HandleValidation::suggestFrom("Ana", std::nullopt), "drana");
    const auto longOne = HandleValidation::suggestFrom("Maximiliana", "Wolfeschlegelsteinhausen");
    ASSERT_TRUE(longOne);
    EXPECT_EQ(*longOne, std::string("drmaximilianawolfeschlegelsteinhausen").substr(0, 30));
}
