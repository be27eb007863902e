#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/utils/input_validators.h"
#include "app/utils/validators/npi_validator.h"
#include "app/utils/validators/validators.h"

using namespace quorvane;
using Msg = std::optional<std::string>;

namespace {
const Msg kNone = std::nullopt;
const Msg kNpiFormat = "NPI must be exactly 10 digits";
const Msg kNpiCheck = "That NPI doesn't look right. Check the digits.";
}  // namespace

TEST(NPIValidator, Table) {
    struct Case {
        const char* text;
        Msg format;
        Msg entry;
        bool check;
    };
    const Case cases[] = {
        {"1234567893", kNone, kNone, true},
        {"123-456-7893", kNone, kNone, true},
        {"12345 67893", kNone, kNone, true},
        {"1234567894", kNone, kNpiCheck, false},  // last digit changed
        {"12345", kNpiFormat, kNpiFormat, false},
        {"12345678931", kNpiFormat, kNpiFormat, false},  // eleven digits
        {"", kNone, kNone, false},
        {"   ", kNone, kNone, false},
        {"abc", kNpiFormat, kNpiFormat, false},
        {"1245319599", kNone, kNone, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NPIValidator::validateNPI(c.text), c.format) << c.text;
        EXPECT_EQ(NPIValidator::validateNPIEntry(c.text), c.entry) << c.text;
        EXPECT_EQ(NPIValidator::hasValidCheckDigit(c.text), c.check) << c.text;
        EXPECT_EQ(NPIValidator::isValidFormat(c.text), !c.format.has_value()) << c.text;
    }
    EXPECT_EQ(NPIValidator::cleanNPI(" 12-34 a5"), "12345");
}

TEST(NPIValidator, EveryWrongCheckDigitIsCaught) {
    int passing = 0;
    for (char d = '0'; d <= '9'; ++d) passing += NPIValidator::hasValidCheckDigit(std::string("123456789") + d);
    EXPECT_EQ(passing, 1);
}

TEST(InputValidators, Email) {
    const Msg empty = "Please enter your email";
    const Msg invalid = "Please enter a valid email";
    struct Case {
        std::optional<std::string> text;
        Msg expected;
    };
    const Case cases[] = {
        {std::nullopt, empty},
        {"", empty},
        {"ana@example.com", kNone},
        {"ana.ruiz+dental@mail.example.co", kNone},
        {"o'brien@example.com", kNone},  // apostrophes occur in real addresses
        {"ana@localhost", invalid},      // no dot in the domain
        {"ana@example.com ", invalid},   // trailing blank: not trimmed
        {" ana@example.com", invalid},
        {"ana@@example.com", invalid},
        {"ana@exa_mple.com", invalid},
        {"ana@example..com", invalid},
        {"ana@.example.com", invalid},
        {"@example.com", invalid},
        {"ana example@example.com", invalid},
        {"ana@ex-ample.com", kNone},
        {"josé@example.com", invalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InputValidators::emailValidator(c.text), c.expected) << c.text.value_or("<none>");
}

TEST(InputValidators, PasswordAndPhone) {
    EXPECT_EQ(InputValidators::passwordValidator(std::nullopt), Msg("Please enter your password"));
    EXPECT_EQ(InputValidators::passwordValidator(""), Msg("Please enter your password"));
    EXPECT_EQ(InputValidators::passwordValidator("x"), kNone);
    EXPECT_EQ(InputValidators::phoneValidator(""), Msg("Please enter your phone number"));
    EXPECT_EQ(InputValidators::phoneValidator("(555) 234-5678"), kNone);
    EXPECT_EQ(InputValidators::phoneValidator("555 234 567"), Msg("Please enter a valid 10-digit phone number"));
    EXPECT_EQ(InputValidators::phoneValidator("1 555 234 5678"), Msg("Please enter a valid 10-digit phone number"));
}

TEST(Validators, Passwords) {
    EXPECT_EQ(Validators::passwordValidator(std::nullopt), Msg("Password is required"));
    EXPECT_EQ(Validators::passwordValidator(""), Msg("Password is required"));
    EXPECT_EQ(Validators::passwordValidator("1234567"), Msg("Password must be at least 8 characters"));
    EXPECT_EQ(Validators::passwordValidator("12345678"), kNone);
    // Counted in characters, not bytes: seven accented letters are too short.
    EXPECT_EQ(Validators::passwordValidator("ééééééé"), Msg("Password must be at least 8 characters"));

    EXPECT_EQ(Validators::confirmPasswordValidator(std::nullopt, "secret12"), Msg("Please confirm your password"));
    EXPECT_EQ(Validators::confirmPasswordValidator("", "secret12"), Msg("Please confirm your password"));
    EXPECT_EQ(Validators::confirmPasswordValidator("secret1", "secret1"), Msg("Password must be at least 8 characters"));
    EXPECT_EQ(Validators::confirmPasswordValidator("short", "secret12"), Msg("Passwords do not match"));
    EXPECT_EQ(Validators::confirmPasswordValidator("a much longer one", "secret12"), Msg("Passwords do not match"));
    EXPECT_EQ(Validators::confirmPasswordValidator("secret12 ", "secret12"), Msg("Passwords do not match"));
    EXPECT_EQ(Validators::confirmPasswordValidator("secret12", "secret12"), kNone);
}
