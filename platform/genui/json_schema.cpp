#include "platform/genui/json_schema.h"

#include <cmath>

namespace platform::genui {

namespace schema {
namespace {

Json typed(const char* type, std::string description) {
    Json out{{"type", type}};
    if (!description.empty()) out["description"] = std::move(description);
    return out;
}

}  // namespace

Json string(std::string description, std::vector<std::string> enumeration) {
    Json out = typed("string", std::move(description));
    if (!enumeration.empty()) out["enum"] = enumeration;
    return out;
}
Json number(std::string description) { return typed("number", std::move(description)); }
Json integer(std::string description) { return typed("integer", std::move(description)); }
Json boolean(std::string description) { return typed("boolean", std::move(description)); }

Json list(Json items, std::string description) {
    Json out = typed("array", std::move(description));
    out["items"] = std::move(items);
    return out;
}

Json object(std::vector<std::pair<std::string, Json>> properties, std::vector<std::string> required,
            std::string description, bool additional) {
    Json out = typed("object", std::move(description));
    Json props = Json::object();
    for (auto& [name, s] : properties) props[name] = std::move(s);
    out["properties"] = std::move(props);
    if (!required.empty()) out["required"] = required;
    out["additionalProperties"] = additional;
    return out;
}

}  // namespace schema

namespace {

std::string escapePointer(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

bool hasType(const std::string& type, const Json& value) {
    if (type == "string") return value.is_string();
    if (type == "boolean") return value.is_boolean();
    if (type == "null") return value.is_null();
    if (type == "object") return value.is_object();
    if (type == "array") return value.is_array();
    if (type == "number") return value.is_number();
    if (type == "integer") {
        if (value.is_number_integer()) return true;
        if (!value.is_number_float()) return false;
        const double d = value.get<double>();
        return std::isfinite(d) && std::floor(d) == d;
    }
    return false;
}

// Numbers compare by value whatever their representation (1 equals 1.0).
bool sameValue(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !sameValue(it.value(), *other)) return false;
        }
        return true;
    }
    return a == b;
}

std::optional<SchemaViolation> check(const Json& s, const Json& value, const std::string& path) {
    if (s.is_boolean()) {
        if (s.get<bool>()) return std::nullopt;
        return SchemaViolation{path, "no value is allowed here"};
    }
    if (!s.is_object()) return std::nullopt;
    if (auto t = s.find("type"); t != s.end()) {
        bool ok = false;
        if (t->is_string()) ok = hasType(t->get<std::string>(), value);
        if (t->is_array())
            for (const auto& one : *t) ok = ok || (one.is_string() && hasType(one.get<std::string>(), value));
        if (!ok) return SchemaViolation{path, "has the wrong type"};
    }
    if (auto e = s.find("enum"); e != s.end() && e->is_array()) {
        bool found = false;
        for (const auto& allowed : *e) found = found || sameValue(allowed, value);
        if (!found) return SchemaViolation{path, "is not one of the allowed values"};
    }
    if (value.is_object()) {
        if (auto r = s.find("required"); r != s.end() && r->is_array())
            for (const auto& name : *r)
                if (name.is_string() && !value.contains(name.get<std::string>()))
                    return SchemaViolation{path, "lacks the required property " + name.get<std::string>()};
        const Json* props = nullptr;
        if (auto p = s.find("properties"); p != s.end() && p->is_object()) props = &*p;
        auto extra = s.find("additionalProperties");
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string child = path + "/" + escapePointer(it.key());
            if (props && props->contains(it.key())) {
                if (auto v = check((*props)[it.key()], it.value(), child)) return v;
            } else if (extra != s.end()) {
                if (auto v = check(*extra, it.value(), child)) return v;
            }
        }
    }
    if (value.is_array()) {
        if (auto items = s.find("items"); items != s.end() && (items->is_object() || items->is_boolean()))
            for (std::size_t i = 0; i < value.size(); ++i)
                if (auto v = check(*items, value[i], path + "/" + std::to_string(i))) return v;
    }
    return std::nullopt;
}

}  // namespace

std::optional<SchemaViolation> validateSchema(const Json& schema, const Json& value) { return check(schema, value, ""); }

}  // namespace platform::genui
