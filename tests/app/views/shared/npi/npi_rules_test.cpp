// The lookup debouncer on the loop's virtual clock, and what the practice
// card makes of enrichment values: the rows, values of unexpected types and
// which links may open.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/views/shared/npi/npi_lookup_debouncer.h"
#include "app/views/shared/npi/practice_info_rows.h"
#include "platform/async/test_event_loop.h"

namespace {

using Json = nlohmann::ordered_json;
using quorvane::NpiLookupDebouncer;
using quorvane::PracticeInfoRows;

TEST(NpiLookupDebouncer, OnlyTenDigitsWithAValidCheckDigitAreCandidates) {
    struct Case {
        const char* text;
        bool candidate;
    };
    const Case cases[] = {
        {"1234567893", true},  {"123-456-7893", true}, {" 1234 567 893 ", true}, {"1234567890", false},
        {"123456789", false},  {"12345678931", false}, {"", false},              {"abcdefghij", false},
    };
    for (const Case& c : cases) EXPECT_EQ(NpiLookupDebouncer::isLookupCandidate(c.text), c.candidate) << c.text;
}

TEST(NpiLookupDebouncer, LooksUpOnceAfterTheQuietDelay) {
    platform::TestEventLoop loop;
    std::vector<std::string> looked;
    NpiLookupDebouncer debouncer([&](const std::string& d) { looked.push_back(d); });
    EXPECT_TRUE(debouncer.onChanged("123456789 3"));
    loop.advance(std::chrono::milliseconds(349));
    EXPECT_TRUE(looked.empty());
    // The same digits with separators restart the delay; one lookup in all.
    EXPECT_TRUE(debouncer.onChanged("123-456-7893"));
    loop.advance(std::chrono::milliseconds(349));
    EXPECT_TRUE(looked.empty());
    loop.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(looked, std::vector<std::string>{"1234567893"});
    EXPECT_EQ(debouncer.lastRequested(), "1234567893");
    // Typed again: still a candidate, but no second lookup.
    EXPECT_TRUE(debouncer.onChanged("1234567893"));
    EXPECT_FALSE(debouncer.pending());
    loop.advance(std::chrono::seconds(1));
    EXPECT_EQ(looked.size(), 1u);
}

TEST(NpiLookupDebouncer, ANonCandidateMakesLookupsStaleAndForgetsTheLastNumber) {
    platform::TestEventLoop loop;
    std::vector<std::string> looked;
    NpiLookupDebouncer debouncer([&](const std::string& d) { looked.push_back(d); });
    debouncer.onChanged("1234567893");
    loop.advance(std::chrono::milliseconds(350));
    const int taken = debouncer.nextSequence();
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(debouncer.sequence(), 1);
    // A wrong check digit: not a candidate, the sequence moves on.
    EXPECT_FALSE(debouncer.onChanged("1234567890"));
    EXPECT_EQ(debouncer.sequence(), 2);
    EXPECT_NE(debouncer.sequence(), taken);
    EXPECT_FALSE(debouncer.lastRequested());
    // So the number looked up before is looked up again.
    EXPECT_TRUE(debouncer.onChanged("1234567893"));
    loop.advance(std::chrono::milliseconds(350));
    EXPECT_EQ(looked.size(), 2u);
}

TEST(NpiLookupDebouncer, MarkRequestedAndDisposeStartNothing) {
    platform::TestEventLoop loop;
    int lookups = 0;
    NpiLookupDebouncer debouncer([&](const std::string&) { ++lookups; }, std::chrono::milliseconds(350));
    debouncer.markRequested("123 456 7893");
    EXPECT_TRUE(debouncer.onChanged("1234567893"));
    loop.advance(std::chrono::seconds(1));
    EXPECT_EQ(lookups, 0);
    EXPECT_TRUE(debouncer.onChanged("1987654328"));
    debouncer.dispose();
    loop.advance(std::chrono::seconds(1));
    EXPECT_EQ(lookups, 0);
}

TEST(PracticeInfoRows, EachRowOnlyWithItsData) {
    EXPECT_FALSE(PracticeInfoRows::from(Json::object()).phone);
    const auto rows = PracticeInfoRows::from(Json{{"google_phone", "(734) 555-0100"},
                                                 {"google_website", "http://reyes.example/"},
                                                 {"google_rating", 4.25},
                                                 {"google_reviews_count", 12},
                                                 {"google_business_hours", Json::object()},
                                                 {"google_business_status", "OPERATIONAL"}});
    ASSERT_TRUE(rows.phone);
    EXPECT_EQ(rows.phone->uri, "tel:(734) 555-0100");
    ASSERT_TRUE(rows.website);
    EXPECT_EQ(rows.website->shown, "reyes.example/");
    EXPECT_EQ(rows.website->uri, "http://reyes.example/");
    EXPECT_EQ(rows.rating, "4.3 ★ (12 reviews)");
    EXPECT_TRUE(rows.hours);
    EXPECT_FALSE(rows.openNow);  // shown as "Available"
    EXPECT_TRUE(rows.statusOperational);

    struct Case {
        Json data;
        std::optional<std::string> rating;
        bool hours;
        std::optional<bool> openNow;
    };
    const Case cases[] = {
        // A rating without a count, or the reverse: no rating row.
        {Json{{"google_rating", 4.5}}, std::nullopt, false, std::nullopt},
        {Json{{"google_reviews_count", 3}}, std::nullopt, false, std::nullopt},
        // A whole-number rating and a count sent as a real number.
        {Json{{"google_rating", 5}, {"google_reviews_count", 40.0}}, "5.0 ★ (40 reviews)", false, std::nullopt},
        {Json{{"google_rating", "4.8"}, {"google_reviews_count", 7.6}}, "4.8 ★ (8 reviews)", false, std::nullopt},
        {Json{{"google_rating", Json::array()}, {"google_reviews_count", 3}}, std::nullopt, false, std::nullopt},
        {Json{{"google_open_now", false}}, std::nullopt, true, false},
        {Json{{"google_open_now", "yes"}, {"google_business_hours", nullptr}}, std::nullopt, false, std::nullopt},
        {Json{{"google_open_now", 1}}, std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        const auto r = PracticeInfoRows::from(c.data);
        EXPECT_EQ(r.rating, c.rating) << c.data.dump();
        EXPECT_EQ(r.hours, c.hours) << c.data.dump();
        EXPECT_EQ(r.openNow, c.openNow) << c.data.dump();
    }
    const auto status = PracticeInfoRows::from(Json{{"google_business_status", "CLOSED_TEMPORARILY"}});
    EXPECT_EQ(status.status, "CLOSED_TEMPORARILY");
    EXPECT_FALSE(status.statusOperational);
    EXPECT_FALSE(PracticeInfoRows::from(Json{{"google_phone", ""}, {"google_website", 42.5}}).website);
    EXPECT_EQ(PracticeInfoRows::from(Json{{"google_phone", 7345550100}}).phone->uri, "tel:7345550100");
}

TEST(PracticeInfoRows, OnlySafeLinksOpen) {
    struct Case {
        const char* website;
        std::optional<std::string> uri;
    };
    const Case websites[] = {
        {"reyes.example", "https://reyes.example"},
        {"www.reyes.example:8080/team", "https://www.reyes.example:8080/team"},
        {"https://reyes.example/a?b=1", "https://reyes.example/a?b=1"},
        {"HTTP://reyes.example", "HTTP://reyes.example"},
        {"httpreyes.example", "https://httpreyes.example"},
        {"javascript:alert(1)", std::nullopt},
        {"JavaScript://reyes.example/%0Aalert(1)", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"mailto:office@reyes.example", std::nullopt},
        {"ftp://reyes.example", std::nullopt},
        {"https://", std::nullopt},
        {"reyes example", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : websites) EXPECT_EQ(quorvane::practiceWebsiteUri(c.website), c.uri) << c.website;
    EXPECT_EQ(quorvane::practiceWebsiteShown("https://reyes.example"), "reyes.example");
    EXPECT_EQ(quorvane::practiceWebsiteShown("reyes.example"), "reyes.example");

    const Case phones[] = {
        {"+1 (734) 555-0100", "tel:+1 (734) 555-0100"},
        {"7345550100", "tel:7345550100"},
        {"734.555.0100", std::nullopt},
        {"734-555-0100;ext", std::nullopt},
        {"javascript:1", std::nullopt},
        {"( ) -", std::nullopt},
    };
    for (const Case& c : phones) EXPECT_EQ(quorvane::practicePhoneUri(c.website), c.uri) << c.website;
}

}  // namespace
