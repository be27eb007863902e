#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/utils/phone_e164.h"
#include "app/utils/phone_input_formatter.h"
#include "app/utils/text_formatter.h"

using namespace quorvane;

TEST(PhoneE164, Normalize) {
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> e164;
    };
    const Case cases[] = {
        {"(555) 234-5678", "+15552345678"},
        {"555 234 5678", "+15552345678"},
        {"555.234.5678", "+15552345678"},
        {"5552345678", "+15552345678"},
        {"1 555 234 5678", "+15552345678"},
        {"+1 555 234 5678", "+15552345678"},
        {"+1 (555) 234-5678", "+15552345678"},
        {"001 555 234 5678", "+15552345678"},
        {"  5552345678  ", "+15552345678"},
        {"+44 (0) 20 7946 0958", "+442079460958"},
        {"+44(0)2079460958", "+442079460958"},
        {"0044 20 7946 0958", "+442079460958"},
        {"+49 30 1234567", "+49301234567"},
        {"555 134 5678", std::nullopt},  // exchange starts with 1
        {"555 034 5678", std::nullopt},  // exchange starts with 0
        {"155 234 5678", std::nullopt},  // area code starts with 1
        {"+1 555 234 5678 +1", std::nullopt},
        {"555+2345678", std::nullopt},
        {"555 234 5678 x12", std::nullopt},
        {"+0 20 7946 0958", std::nullopt},
        {"+1 555 234 567", std::nullopt},   // starts with 1, not eleven digits
        {"+1 555 234 56789", std::nullopt},
        {"+4412345678901234", std::nullopt},  // sixteen digits
        {"+44 12345", std::nullopt},          // seven digits
        {"+44 123456", "+44123456"},          // eight digits
        {"234 5678", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {std::nullopt, std::nullopt},
        {"()-.", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhoneE164::normalize(c.text), c.e164) << c.text.value_or("<none>");
}

TEST(PhoneE164, DisplayAndOptionalValidation) {
    EXPECT_EQ(PhoneE164::display("5552345678"), "(555) 234-5678");
    EXPECT_EQ(PhoneE164::display("+1 555 234 5678"), "(555) 234-5678");
    EXPECT_EQ(PhoneE164::display("+44 (0) 20 7946 0958"), "+442079460958");
    EXPECT_EQ(PhoneE164::display("  call me  "), "call me");

    const std::optional<std::string> refusal = "Enter a 10-digit US number, or start with + and the country code";
    EXPECT_EQ(PhoneE164::validateOptional(""), std::nullopt);
    EXPECT_EQ(PhoneE164::validateOptional("   "), std::nullopt);
    EXPECT_EQ(PhoneE164::validateOptional(std::nullopt), std::nullopt);
    EXPECT_EQ(PhoneE164::validateOptional("12345"), refusal);
    EXPECT_EQ(PhoneE164::validateOptional("555-234-5678"), std::nullopt);
    EXPECT_TRUE(PhoneE164::isValidOrEmpty(std::nullopt));
    EXPECT_FALSE(PhoneE164::isValidOrEmpty("12345"));
}

TEST(TextFormatter, PhoneAsYouType) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"", ""},
        {"abc", ""},
        {"5", "(5"},
        {"55", "(55"},
        {"555", "(555)"},
        {"5552", "(555) 2"},
        {"555234", "(555) 234"},
        {"5552345", "(555) 234-5"},
        {"5552345678", "(555) 234-5678"},
        {"555234567890", "(555) 234-5678"},
        {"(555) 2a3", "(555) 23"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextFormatter::formatPhoneNumberAsYouType(c.text), c.shown) << c.text;
}

namespace {
TextEditingValue value(const std::string& text, int caret) { return {text, TextSelection::collapsed(caret)}; }
}  // namespace

TEST(PhoneInputFormatter, Edits) {
    PhoneInputFormatter f;
    struct Case {
        const char* name;
        TextEditingValue before;
        TextEditingValue proposed;
        TextEditingValue shown;
    };
    const Case cases[] = {
        {"first digit", value("", 0), value("5", 1), value("(5", 2)},
        {"fourth digit", value("(555)", 5), value("(555)2", 6), value("(555) 2", 7)},
        {"eleventh digit dropped", value("(555) 234-5678", 14), value("(555) 234-56789", 15),
         value("(555) 234-5678", 14)},
        {"paste keeps ten", value("", 0), value("1555234567890", 13), value("(155) 523-4567", 14)},
        {"deletion untouched", value("(555) 234-5", 11), value("(555) 234-", 10), value("(555) 234-", 10)},
        {"letter adds nothing", value("(555) 2", 7), value("(555) 2x", 8), value("(555) 2", 7)},
        {"digit in the middle", value("(555) 234-5678", 3), value("(5595) 234-5678", 4), value("(559) 523-4567", 4)},
        {"caret at start", value("(555) 2", 0), value("x(555) 2", 1), value("(555) 2", 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(f.formatEditUpdate(c.before, c.proposed), c.shown) << c.name;
}

TEST(PhoneInputFormatter, TypingDigitByDigitGrows) {
    PhoneInputFormatter f;
    const char* expected[] = {"(5",        "(55",        "(555)",        "(555) 2",        "(555) 23",
                              "(555) 234", "(555) 234-5", "(555) 234-56", "(555) 234-567", "(555) 234-5678"};
    TextEditingValue shown{"", TextSelection::collapsed(0)};
    const std::string digits = "5552345678";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        TextEditingValue proposed{shown.text + digits[i], TextSelection::collapsed(static_cast<int>(shown.text.size()) + 1)};
        shown = f.formatEditUpdate(shown, proposed);
        EXPECT_EQ(shown.text, expected[i]);
        EXPECT_EQ(shown.selection, TextSelection::collapsed(static_cast<int>(shown.text.size())));
    }
}
