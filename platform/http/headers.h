#pragma once
// HTTP header fields: names compared without regard to case, original
// spelling and order kept, a name may occur more than once.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Headers {
public:
    using Entry = std::pair<std::string, std::string>;

    Headers() = default;
    Headers(std::initializer_list<Entry> entries);

    // Replaces every field of that name with one field.
    void set(std::string_view name, std::string value);
    // As set, the value written into the field that stays: a value that
    // fits where the old one was takes no new storage.
    void assign(std::string_view name, std::string_view value);
    // Adds a field, keeping existing ones of the same name.
    void add(std::string name, std::string value);
    void remove(std::string_view name);
    bool has(std::string_view name) const;
    // The first value of that name.
    std::optional<std::string> value(std::string_view name) const;
    // The first value of that name, read in place; null when there is none.
    const std::string* find(std::string_view name) const;
    std::vector<std::string> values(std::string_view name) const;
    // Fields of `other` replace those of the same name here.
    void merge(const Headers& other);

    const std::vector<Entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    // Room for `n` fields, for a caller about to add several.
    void reserve(std::size_t n) { entries_.reserve(n); }
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    bool operator==(const Headers& o) const { return entries_ == o.entries_; }

    // Inline, as nearly every call has names of other lengths or spelt the
    // same: only a near miss folds case.
    static bool nameEquals(std::string_view a, std::string_view b) {
        return a.size() == b.size() && (a == b || foldedEquals(a, b));
    }

private:
    static bool foldedEquals(std::string_view a, std::string_view b);
    std::vector<Entry> entries_;
};

}  // namespace platform
