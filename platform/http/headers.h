#pragma once
// HTTP header fields: names compared without regard to case, original
// spelling and order kept, a name may occur more than once.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class Headers {
public:
    using Entry = std::pair<std::string, std::string>;

    Headers() = default;
    Headers(std::initializer_list<Entry> entries);

    // Replaces every field of that name with one field.
    void set(const std::string& name, std::string value);
    // Adds a field, keeping existing ones of the same name.
    void add(std::string name, std::string value);
    void remove(const std::string& name);
    bool has(const std::string& name) const;
    // The first value of that name.
    std::optional<std::string> value(const std::string& name) const;
    std::vector<std::string> values(const std::string& name) const;
    // Fields of `other` replace those of the same name here.
    void merge(const Headers& other);

    const std::vector<Entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    bool operator==(const Headers& o) const { return entries_ == o.entries_; }

    static bool nameEquals(const std::string& a, const std::string& b);

private:
    std::vector<Entry> entries_;
};

}  // namespace platform
