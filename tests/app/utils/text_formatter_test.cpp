#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/utils/text_formatter.h"

using namespace quorvane;
using T = TextFieldType;

TEST(TextFormatter, FormatNPIText) {
    struct Case {
        T type;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {T::name, "JOHN A SMITH DDS", "John A Smith DDS"},
        {T::name, "MARY-ANN O'BRIEN", "Mary-Ann O'Brien"},
        {T::name, "MCDONALD", "McDonald"},
        {T::name, "MACDONALD", "MacDonald"},
        {T::name, "MC", "Mc"},
        {T::name, "MACK", "MacK"},
        {T::name, "JOHN SMITH JR", "John Smith JR"},
        {T::name, "ROBERT JONES 3RD", "Robert Jones 3RD"},
        {T::name, "MCDONALD-SMITH", "McDonald-smith"},
        {T::name, "O'BRIEN-SMITH", "O'brien-Smith"},
        {T::name, "D'ANGELO'S", "D'angelo's"},
        {T::name, "  ANA   RUIZ  ", "Ana Ruiz"},
        {T::businessName, "THE SMILE CENTER OF AUSTIN PLLC", "The Smile Center of Austin PLLC"},
        {T::businessName, "SMITH & JONES DENTAL INC", "Smith & Jones Dental INC"},
        {T::businessName, " THE DENTAL GROUP", "The Dental Group"},
        {T::businessName, "A&B DENTAL CO", "A&B Dental CO"},
        {T::address, "123 MAIN ST STE 200", "123 Main ST STE 200"},
        {T::address, "1ST AVE #4B", "1st AVE #4B"},
        {T::address, "45A ELM RD", "45A Elm RD"},
        {T::address, "200 OF THE PINES", "200 Of The Pines"},
        {T::address, "22ND ST NW", "22nd ST NW"},
        {T::city, "WINSTON-SALEM", "Winston-Salem"},
        {T::city, "ISLE OF PALMS", "Isle of Palms"},
        {T::city, " OF THE HILLS", "Of the Hills"},
        {T::state, "ca", "CA"},
        {T::state, "  CA  ", "CA"},
        {T::state, "new york", "New York"},
        {T::state, "NEW YORK", "New York"},
        {T::state, "DISTRICT OF COLUMBIA", "District of Columbia"},
        // Mixed case is trusted and only trimmed.
        {T::name, "  John McAdams ", "John McAdams"},
        {T::city, "123 456", "123 456"},
        {T::name, " 42 ", "42"},
        // Exactly 80 % capitals is not capitals.
        {T::name, "ABCDe", "ABCDe"},
        {T::name, "ABCDEFGHIj", "Abcdefghij"},
        {T::name, "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TextFormatter::formatNPIText(std::string(c.in), c.type), c.out) << c.in;
    EXPECT_EQ(TextFormatter::formatNPIText(std::optional<std::string>(), T::name), std::nullopt);
}

TEST(TextFormatter, CleanZipCode) {
    struct Case {
        std::optional<std::string> in;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {"78701-1234", "78701"},
        {"787011234", "78701"},
        {"78701", "78701"},
        {"787", "787"},
        {" 78701 ", "78701"},
        {"78701234", "78701"},    // eight digits, no dash
        {"7870-12", "7870"},      // dash, fewer than nine digits: as written
        {" 78 70-1", "78 70"},
        {"", ""},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TextFormatter::cleanZipCode(c.in), c.out) << c.in.value_or("<none>");
}
