#pragma once
// A JSON-like value for event data maps, kept free of the JSON library so that
// the event model stays a light header. Maps keep their insertion order.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform::sentry {

struct Value;
class ValueMap;
using ValueList = std::vector<Value>;

// Holds a list or map inside a Value by pointer, with value semantics, so
// that Value can contain them before they are complete types.
template <class T>
class Boxed {
public:
    Boxed() : p_(std::make_unique<T>()) {}
    explicit Boxed(T v) : p_(std::make_unique<T>(std::move(v))) {}
    Boxed(const Boxed& o) : p_(std::make_unique<T>(*o.p_)) {}
    Boxed(Boxed&& o) noexcept : p_(std::move(o.p_)) {}
    Boxed& operator=(const Boxed& o) {
        if (this != &o) p_ = std::make_unique<T>(*o.p_);
        return *this;
    }
    Boxed& operator=(Boxed&& o) noexcept {
        p_ = std::move(o.p_);
        return *this;
    }
    ~Boxed() = default;
    const T& get() const { return *p_; }
    T& get() { return *p_; }
    bool operator==(const Boxed& o) const { return *p_ == *o.p_; }

private:
    std::unique_ptr<T> p_;
};

struct Value {
    using Storage =
        std::variant<std::monostate, bool, std::int64_t, double, std::string, Boxed<ValueList>, Boxed<ValueMap>>;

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
    Value(ValueList l);
    Value(ValueMap m);

    bool isNull() const { return std::holds_alternative<std::monostate>(v); }
    bool isBool() const { return std::holds_alternative<bool>(v); }
    bool isInt() const { return std::holds_alternative<std::int64_t>(v); }
    bool isDouble() const { return std::holds_alternative<double>(v); }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isString() const { return std::holds_alternative<std::string>(v); }
    bool isList() const { return std::holds_alternative<Boxed<ValueList>>(v); }
    bool isMap() const { return std::holds_alternative<Boxed<ValueMap>>(v); }

    const std::string* string() const { return std::get_if<std::string>(&v); }
    const ValueMap* map() const;
    const ValueList* list() const;
    std::optional<std::int64_t> integer() const;
    std::optional<bool> boolean() const;
    std::optional<double> number() const;

    bool operator==(const Value& other) const { return v == other.v; }

    Storage v;
};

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

inline Value::Value(ValueList l) : v(Boxed<ValueList>(std::move(l))) {}
inline Value::Value(ValueMap m) : v(Boxed<ValueMap>(std::move(m))) {}
inline const ValueMap* Value::map() const {
    const auto* b = std::get_if<Boxed<ValueMap>>(&v);
    return b ? &b->get() : nullptr;
}
inline const ValueList* Value::list() const {
    const auto* b = std::get_if<Boxed<ValueList>>(&v);
    return b ? &b->get() : nullptr;
}

}  // namespace platform::sentry
