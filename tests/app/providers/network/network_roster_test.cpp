// Reading the roster's answer and its people.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/providers/network/network_roster.h"
#include "platform/async/test_event_loop.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

namespace {

class NetworkRosterParseTest : public ::testing::Test {
protected:
    platform::TestEventLoop loop;
};

TEST_F(NetworkRosterParseTest, TheAnswerIsReadWithItsDefaults) {
    struct Case {
        const char* name;
        std::optional<Json> body;
        std::size_t people;
        int total;
        std::optional<int> nextOffset;
        bool viewerDiscoverable;
        bool available;
    };
    const Case cases[] = {
        {"no body", std::nullopt, 0, 0, std::nullopt, false, true},
        {"empty object", Json::object(), 0, 0, std::nullopt, false, true},
        {"absent available", Json{{"data", Json::array({Json{{"id", "a"}}})}, {"total", 1}}, 1, 1, std::nullopt, false, true},
        {"switched off with people", Json{{"data", Json::array({Json{{"id", "a"}}})}, {"available", false}}, 1, 0,
         std::nullopt, false, false},
        {"fractional total, next page", Json{{"total", 41.9}, {"next_offset", 20}, {"viewer_discoverable", true}}, 0, 41, 20,
         true, true},
        {"non-objects skipped", Json{{"data", Json::array({1, "x", Json{{"id", "b"}}, nullptr})}}, 1, 0, std::nullopt, false,
         true},
        {"viewer flag not a truth value", Json{{"viewer_discoverable", "yes"}}, 0, 0, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        const NetworkRosterState s = parseNetworkRosterResponse(c.body ? &*c.body : nullptr);
        EXPECT_EQ(s.people.size(), c.people) << c.name;
        EXPECT_EQ(s.total, c.total) << c.name;
        EXPECT_EQ(s.nextOffset, c.nextOffset) << c.name;
        EXPECT_EQ(s.viewerDiscoverable, c.viewerDiscoverable) << c.name;
        EXPECT_EQ(s.available, c.available) << c.name;
        EXPECT_FALSE(s.isLoadingMore || s.loadMoreFailed) << c.name;
    }
}

TEST_F(NetworkRosterParseTest, AnAnswerOfTheWrongShapeIsAnError) {
    for (const Json& body : {Json{{"data", Json::object()}}, Json{{"total", "12"}}, Json{{"next_offset", "20"}},
                             Json{{"data", Json::array({Json{{"first_name", 3}}})}},
                             Json{{"data", Json::array({Json{{"is_licensed_dentist", "yes"}}})}},
                             Json{{"data", Json::array({Json{{"match_year", "2019"}}})}}, Json::array()}) {
        EXPECT_THROW(parseNetworkRosterResponse(&body), NetworkRosterFormatError) << body.dump();
    }
}

TEST_F(NetworkRosterParseTest, APersonIsReadFromSnakeCaseKeys) {
    const Json row{{"id", "m1"},
                   {"photo_url", "https://cdn.example.com/a.jpg"},
                   {"first_name", "Aisha"},
                   {"last_name", "Bello"},
                   {"preferred_first_name", "Ash"},
                   {"job_position", "dentalStudent"},
                   {"display_specialty", "endodontist"},
                   {"credential", "DDS"},
                   {"is_licensed_dentist", true},
                   {"handle", "aisha"},
                   {"city", "Ann Arbor"},
                   {"state", "MI"},
                   {"match_year", 2027.0}};
    const NetworkPerson p = NetworkPerson::fromJson(row);
    EXPECT_EQ(p.user.id, "m1");
    EXPECT_EQ(p.user.firstName, "Aisha");
    EXPECT_EQ(p.user.lastName, "Bello");
    EXPECT_EQ(p.user.preferredFirstName, "Ash");
    EXPECT_EQ(p.user.jobPos, "dentalStudent");
    EXPECT_EQ(p.user.displaySpecialty, JobPosition(JobPosition::endodontist));
    EXPECT_EQ(p.user.credential, "DDS");
    EXPECT_EQ(p.user.licensedDentist, true);
    EXPECT_EQ(p.user.handle, "aisha");
    EXPECT_EQ(p.user.city, "Ann Arbor");
    EXPECT_EQ(p.user.state, "MI");
    EXPECT_EQ(p.matchYear, 2027);
    ASSERT_TRUE(p.user.photo);
    EXPECT_EQ(p.user.photo->id, "network:m1");
    EXPECT_EQ(p.user.photo->parentId, "m1");
    EXPECT_EQ(p.user.photo->signedUrl, "https://cdn.example.com/a.jpg");
    EXPECT_EQ(p.user.photo->name, "avatar");
    EXPECT_EQ(p.user.photo->mimeType, "image/jpeg");
}

TEST_F(NetworkRosterParseTest, APersonHasAPhotoOnlyFromAnHttpsUrl) {
    const std::pair<Json, bool> cases[] = {
        {Json{{"id", "m1"}}, false},
        {Json{{"id", "m1"}, {"photo_url", ""}}, false},
        {Json{{"id", "m1"}, {"photo_url", "http://cdn.example.com/a.jpg"}}, false},
        {Json{{"id", "m1"}, {"photo_url", "file:///etc/passwd"}}, false},
        {Json{{"id", "m1"}, {"photo_url", "https://cdn.example.com/a.jpg"}}, true},
    };
    for (const auto& [row, hasPhoto] : cases) EXPECT_EQ(NetworkPerson::fromJson(row).user.photo.has_value(), hasPhoto) << row.dump();
    // Without an id the photo's id ends at the colon; without a position the member is "other".
    const NetworkPerson anonymous = NetworkPerson::fromJson(Json{{"photo_url", "https://cdn.example.com/a.jpg"}});
    EXPECT_EQ(anonymous.user.photo->id, "network:");
    EXPECT_EQ(anonymous.user.jobPos, "other");
    EXPECT_EQ(anonymous.matchYear, std::nullopt);
}

TEST_F(NetworkRosterParseTest, CopyWithReplacesWhatItIsGivenAndKeepsAvailability) {
    NetworkRosterState s = parseNetworkRosterResponse(nullptr);
    s.available = false;
    s.nextOffset = 20;
    auto next = s.copyWith({.total = 5, .viewerDiscoverable = true, .isLoadingMore = true});
    EXPECT_EQ(next.total, 5);
    EXPECT_EQ(next.nextOffset, 20);
    EXPECT_TRUE(next.viewerDiscoverable);
    EXPECT_TRUE(next.isLoadingMore);
    EXPECT_FALSE(next.available);
    EXPECT_EQ(next.copyWith({.clearNextOffset = true}).nextOffset, std::nullopt);
    EXPECT_EQ(networkPromptDismissedKey("m1"), "network_discovery_prompt_dismissed_m1");
}

}  // namespace
