#include "app/models/referral_network/referral_network.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::vector<std::string> ids(const std::vector<ReferralPerson>& people) {
    std::vector<std::string> out;
    for (const auto& p : people) out.push_back(p.id);
    return out;
}

TEST(ReferralNetworkRead, TheTwoListsFromTheAnswer) {
    struct Case {
        const char* what;
        Json body;
        std::vector<std::string> referTo;
        std::vector<std::string> referredBy;
    };
    const Case cases[] = {
        {"both lists", Json{{"referTo", {{{"id", "a"}, {"firstName", "Ann"}}}}, {"referredBy", {{{"id", "b"}}}}},
         {"a"}, {"b"}},
        {"only referredBy", Json{{"referredBy", {{{"id", "b"}}, {{"id", "c"}}}}}, {}, {"b", "c"}},
        {"null lists", Json{{"referTo", nullptr}, {"referredBy", nullptr}}, {}, {}},
        {"an empty object", Json::object(), {}, {}},
        {"not an object", Json::array(), {}, {}},
        {"text", Json("hello"), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReferralNetwork network = ReferralNetwork::fromJson(c.body);
        EXPECT_TRUE(network.enabled);
        EXPECT_EQ(ids(network.referTo), c.referTo);
        EXPECT_EQ(ids(network.referredBy), c.referredBy);
    }
}

// One bad element fails the whole read rather than showing part of it.
TEST(ReferralNetworkRead, AMalformedElementFailsTheWholeRead) {
    const Json cases[] = {
        Json{{"referTo", {1}}},
        Json{{"referTo", {{{"id", "a"}}, {{"firstName", "No id"}}}}},
        Json{{"referredBy", {{{"id", 42}}}}},
        Json{{"referredBy", {{{"id", nullptr}}}}},
        Json{{"referTo", "a"}},
    };
    for (const Json& body : cases) EXPECT_THROW(ReferralNetwork::fromJson(body), std::invalid_argument) << body.dump();
}

TEST(ReferralNetworkRead, APersonKeepsEveryFieldAndReadsOthersAsNone) {
    const ReferralPerson p = ReferralPerson::fromJson(Json{{"id", "m1"},
                                                           {"followId", "f1"},
                                                           {"firstName", "Grace"},
                                                           {"lastName", "Liu"},
                                                           {"position", "Dentist"},
                                                           {"city", "Seattle"},
                                                           {"state", 7},
                                                           {"referralFormUrl", "https://clinic.test/refer"}});
    EXPECT_EQ(p.id, "m1");
    EXPECT_EQ(p.followId, "f1");
    EXPECT_EQ(p.firstName, "Grace");
    EXPECT_EQ(p.lastName, "Liu");
    EXPECT_EQ(p.position, "Dentist");
    EXPECT_EQ(p.city, "Seattle");
    EXPECT_EQ(p.state, std::nullopt);
    EXPECT_EQ(p.referralFormUrl, "https://clinic.test/refer");
}

TEST(ReferralNetworkRead, PersonLooksInReferToFirst) {
    const ReferralNetwork network = ReferralNetwork::fromJson(
        Json{{"referTo", {{{"id", "both"}, {"firstName", "Mine"}}}},
             {"referredBy", {{{"id", "both"}, {"firstName", "Theirs"}}, {{"id", "only-by"}, {"firstName", "By"}}}}});
    ASSERT_NE(network.person("both"), nullptr);
    EXPECT_EQ(network.person("both")->firstName, "Mine");
    ASSERT_NE(network.person("only-by"), nullptr);
    EXPECT_EQ(network.person("only-by")->firstName, "By");
    EXPECT_EQ(network.person("nobody"), nullptr);
    EXPECT_TRUE(network.refersTo("both"));
    EXPECT_FALSE(network.refersTo("only-by"));
    EXPECT_FALSE(ReferralNetwork::notOffered().enabled);
    EXPECT_TRUE(ReferralNetwork::notOffered().referTo.empty());
}

TEST(ReferralPersonText, DisplayNameAndSubtitle) {
    struct Case {
        std::optional<std::string> first, last, position, city, state;
        const char* name;
        const char* subtitle;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Colleague", ""},
        {"  ", " ", "", " ", "", "Colleague", ""},
        {std::nullopt, "Chen", std::nullopt, std::nullopt, std::nullopt, "Chen", ""},
        {" Grace ", " Liu", "Dentist", std::nullopt, "WA", "Grace Liu", "Dentist \u00B7 WA"},
        {"Marcus", std::nullopt, std::nullopt, "Portland", "OR", "Marcus", "Portland, OR"},
        {"Priya", "N", " Orthodontist ", "Austin", std::nullopt, "Priya N", "Orthodontist \u00B7 Austin"},
        {"Helen", "Brooks", "Hygienist", "Boise", "ID", "Helen Brooks", "Hygienist \u00B7 Boise, ID"},
    };
    for (const Case& c : cases) {
        ReferralPerson p;
        p.id = "x";
        p.firstName = c.first;
        p.lastName = c.last;
        p.position = c.position;
        p.city = c.city;
        p.state = c.state;
        EXPECT_EQ(p.displayName(), c.name);
        EXPECT_EQ(p.subtitle(), c.subtitle) << c.name;
    }
}

}  // namespace
}  // namespace quorvane
