// The schema builder's output and its validator on the cases that matter
// for component data: types, enumerations, required lists, item schemas and
// the permission for further properties.
#include <gtest/gtest.h>

#include "platform/genui/json_schema.h"

namespace platform::genui {
namespace {

TEST(JsonSchema, TheBuilderSpellsTypesDescriptionsEnumsAndRequiredLists) {
    const Json s = schema::object({{"tooth", schema::string("Tooth number(s) involved.")},
                                   {"actions", schema::list(schema::string({}, {"save_to_case", "regenerate"}), "Actions.")}},
                                  {"tooth"}, "A card.");
    EXPECT_EQ(s.dump(), R"({"type":"object","description":"A card.","properties":{"tooth":{"type":"string",)"
                        R"("description":"Tooth number(s) involved."},"actions":{"type":"array","description":"Actions.",)"
                        R"("items":{"type":"string","enum":["save_to_case","regenerate"]}}},"required":["tooth"],)"
                        R"("additionalProperties":false})");
}

TEST(JsonSchema, ValidatesWhatTheBuilderBuilds) {
    const Json s = schema::object(
        {{"name", schema::string()},
         {"n", schema::integer()},
         {"x", schema::number()},
         {"on", schema::boolean()},
         {"kind", schema::string({}, {"a", "b"})},
         {"tags", schema::list(schema::string())},
         {"args", schema::object({}, {}, {}, true)}},
        {"name"});
    struct Case {
        const char* value;
        bool valid;
        const char* path;
    };
    const std::vector<Case> cases{
        {R"({"name":"x"})", true, ""},
        {R"({})", false, ""},
        {R"([])", false, ""},
        {R"({"name":1})", false, "/name"},
        {R"({"name":"x","n":1.0})", true, ""},
        {R"({"name":"x","n":1.5})", false, "/n"},
        {R"({"name":"x","n":"1"})", false, "/n"},
        {R"({"name":"x","x":1})", true, ""},
        {R"({"name":"x","on":"true"})", false, "/on"},
        {R"({"name":"x","kind":"b"})", true, ""},
        {R"({"name":"x","kind":"c"})", false, "/kind"},
        {R"({"name":"x","tags":["a","b"]})", true, ""},
        {R"({"name":"x","tags":["a",2]})", false, "/tags/1"},
        {R"({"name":"x","args":{"anything":[1]}})", true, ""},
        {R"({"name":"x","other":1})", false, "/other"},
        {R"({"name":"x","a/b":1})", false, "/a~1b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto v = validateSchema(s, Json::parse(c.value));
        EXPECT_EQ(!v, c.valid);
        if (v) EXPECT_EQ(v->path, c.path);
    }
}

TEST(JsonSchema, EnumerationsCompareNumbersByValue) {
    const Json s{{"enum", Json::array({1, "1", Json::array({2})})}};
    EXPECT_FALSE(validateSchema(s, Json::parse("1.0")));
    EXPECT_FALSE(validateSchema(s, Json::parse("[2.0]")));
    EXPECT_TRUE(validateSchema(s, Json::parse("true")));
    EXPECT_TRUE(validateSchema(s, Json::parse("2")));
}

}  // namespace
}  // namespace platform::genui
