#pragma once
// A JSON-like value for event data maps, kept free of the JSON library so that
// the event model stays a light header. Maps keep their insertion order.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform::sentry {

struct Value;
using ValueList = std::vector<Value>;

// An ordered map: setting an existing key replaces its value in place.
class ValueMap {
public:
    using Entry = std::pair<std::string, Value>;
    ValueMap() = default;
    ValueMap(std::initializer_list<Entry> entries);

    void set(std::string key, Value value);
    const Value* find(const std::string& key) const;
    Value* find(const std::string& key);
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    void erase(const std::string& key);
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    bool operator==(const ValueMap& other) const;

private:
    std::vector<Entry> entries_;
};

struct Value {
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, ValueList, ValueMap>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v(b) {}
    Value(int i) : v(static_cast<std::int64_t>(i)) {}
    Value(long i) : v(static_cast<std::int64_t>(i)) {}
    Value(long long i) : v(static_cast<std::int64_t>(i)) {}
    Value(unsigned i) : v(static_cast<std::int64_t>(i)) {}
    Value(double d) : v(d) {}
    Value(const char* s) : v(std::string(s)) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(ValueList l) : v(std::move(l)) {}
    Value(ValueMap m) : v(std::move(m)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v); }
    bool isBool() const { return std::holds_alternative<bool>(v); }
    bool isInt() const { return std::holds_alternative<std::int64_t>(v); }
    bool isDouble() const { return std::holds_alternative<double>(v); }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isString() const { return std::holds_alternative<std::string>(v); }
    bool isList() const { return std::holds_alternative<ValueList>(v); }
    bool isMap() const { return std::holds_alternative<ValueMap>(v); }

    const std::string* string() const { return std::get_if<std::string>(&v); }
    const ValueMap* map() const { return std::get_if<ValueMap>(&v); }
    const ValueList* list() const { return std::get_if<ValueList>(&v); }
    std::optional<std::int64_t> integer() const;
    std::optional<bool> boolean() const;

    bool operator==(const Value& other) const { return v == other.v; }

    Storage v;
};

}  // namespace platform::sentry
