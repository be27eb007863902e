// The validator on the shared JSON Schema test suite (draft 7): every group
// whose schema uses only the keywords the builder writes must agree with
// the suite on each of its cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/genui/json_schema.h"

namespace platform::genui {
namespace {

namespace fs = std::filesystem;

// What the builder writes and the validator reads; "description" is inert.
bool onlyBuiltKeywords(const Json& schema) {
    if (schema.is_boolean()) return true;
    if (!schema.is_object()) return false;
    static const std::set<std::string> known{"type",  "enum",  "required", "properties", "additionalProperties",
                                             "items", "description"};
    for (auto it = schema.begin(); it != schema.end(); ++it) {
        if (!known.count(it.key())) return false;
        if (it.key() == "properties") {
            for (const auto& child : it.value())
                if (!onlyBuiltKeywords(child)) return false;
        } else if (it.key() == "additionalProperties" || it.key() == "items") {
            // A list of item schemas is the tuple form, which the builder never writes.
            if (!onlyBuiltKeywords(it.value())) return false;
        }
    }
    return true;
}

fs::path suiteFolder() {
    const char* dir = std::getenv("QUORVANE_SCHEMA_SUITE");
    return dir ? fs::path(dir) : fs::path("/usr/share/json-schema-test-suite/tests/draft7");
}

TEST(JsonSchemaSuite, TheValidatorAgreesWithTheSuiteOnTheKeywordsItSupports) {
    const fs::path dir = suiteFolder();
    // scripts/install-deps installs it; a missing suite must not pass as a skip.
    ASSERT_TRUE(fs::is_directory(dir)) << dir << ": the JSON Schema test suite is not installed";
    int cases = 0;
    std::set<std::string> filesRun;
    for (const char* file : {"type.json", "enum.json", "required.json", "properties.json", "additionalProperties.json",
                             "items.json", "boolean_schema.json"}) {
        std::ifstream in(dir / file);
        ASSERT_TRUE(in) << file;
        const Json groups = Json::parse(in);
        for (const Json& group : groups) {
            if (!onlyBuiltKeywords(group.at("schema"))) continue;
            for (const Json& test : group.at("tests")) {
                const bool valid = test.at("valid").get<bool>();
                const auto violation = validateSchema(group.at("schema"), test.at("data"));
                EXPECT_EQ(!violation.has_value(), valid)
                    << file << ": " << group.at("description").get<std::string>() << " / "
                    << test.at("description").get<std::string>();
                ++cases;
                filesRun.insert(file);
            }
        }
    }
    // Every file took part: a suite that changed shape must not pass by running nothing.
    EXPECT_EQ(filesRun.size(), 7u);
    EXPECT_GT(cases, 100);
}

}  // namespace
}  // namespace platform::genui
