// The thank-you text after a report or a request, and English ordinals.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/views/shared/support/support_confirmation_copy.h"

namespace {

using quorvane::SupportTier;
using quorvane::SupportTriage;

SupportTriage queued(std::int64_t position, std::int64_t length, std::int64_t target) {
    return SupportTriage{SupportTier::free, false, position, length, target};
}

TEST(SupportConfirmationCopy, SaysWhereItStandsHowSoonAndHowTheMemberHearsBack) {
    struct Case {
        std::optional<std::string> email;
        std::string kind;
        std::optional<SupportTriage> triage;
        std::string text;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "bug", std::nullopt,
         "Our team reviews every report and we aim to respond within 3 business days. If we need more details, or "
         "once it's fixed, we'll be in touch."},
        {"ana@example.com", "feature", queued(1, 1, 1),
         "It's next in line, and we aim to respond within 1 business day. If we need more details, or once it's "
         "added, we'll email you at ana@example.com."},
        {"  bo@example.com ", "bug", queued(3, 12, 2),
         "It's 3rd in line out of 12 open reports, and we aim to respond within 2 business days. If we need more "
         "details, or once it's fixed, we'll email you at bo@example.com."},
        {"   ", "bug", queued(12, 5, 0),
         "It's 12th in line, and we aim to respond within 3 business days. If we need more details, or once it's "
         "fixed, we'll be in touch."},
        {std::nullopt, "feature", queued(2, 2, 5),
         "It's 2nd in line out of 2 open requests, and we aim to respond within 5 business days. If we need more "
         "details, or once it's added, we'll be in touch."},
        {std::nullopt, "feature", queued(0, 9, 4),
         "Our team reviews every request and we aim to respond within 4 business days. If we need more details, or "
         "once it's added, we'll be in touch."},
        // Any kind but "feature" is a report; escalation changes nothing here.
        {"", "question", SupportTriage{SupportTier::staff, true, 1, 3, 0},
         "It's next in line out of 3 open reports, and we aim to respond within 3 business days. If we need more "
         "details, or once it's fixed, we'll be in touch."},
    };
    for (const Case& c : cases) EXPECT_EQ(quorvane::supportConfirmationCopy(c.email, c.kind, c.triage), c.text);
}

TEST(SupportConfirmationCopy, OrdinalsFollowTheLastTwoDigits) {
    struct Case {
        std::int64_t n;
        const char* text;
    };
    const Case cases[] = {{1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},   {11, "11th"},
                          {12, "12th"},   {13, "13th"},   {21, "21st"},   {22, "22nd"}, {23, "23rd"},
                          {101, "101st"}, {111, "111th"}, {112, "112th"}, {0, "0th"},   {-1, "-1st"},
                          {-12, "-12th"}, {INT64_MIN, "-9223372036854775808th"}};
    for (const Case& c : cases) EXPECT_EQ(quorvane::ordinal(c.n), c.text) << c.n;
}

}  // namespace
