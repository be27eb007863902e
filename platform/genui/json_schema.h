#pragma once
// Builds the JSON Schema objects that describe catalog components, and
// checks a value against what it builds: types, enumerations, required
// properties, item schemas and whether further properties are allowed.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::genui {

using Json = nlohmann::ordered_json;

namespace schema {

Json string(std::string description = {}, std::vector<std::string> enumeration = {});
Json number(std::string description = {});
Json integer(std::string description = {});
Json boolean(std::string description = {});
Json list(Json items, std::string description = {});
// Properties in the order given; `additional` permits properties not listed.
Json object(std::vector<std::pair<std::string, Json>> properties, std::vector<std::string> required = {},
            std::string description = {}, bool additional = false);

}  // namespace schema

struct SchemaViolation {
    std::string path;     // JSON pointer of the offending value, "" for the root
    std::string message;  // what is wrong, naming no value
};

// The first violation of `value` against `schema`, or none.
std::optional<SchemaViolation> validateSchema(const Json& schema, const Json& value);

}  // namespace platform::genui
