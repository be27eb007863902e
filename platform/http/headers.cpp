#include "platform/base/ascii.h"
#include "platform/http/headers.h"

#include <algorithm>

namespace platform {

bool Headers::foldedEquals(std::string_view a, std::string_view b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

Headers::Headers(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) set(e.first, e.second);
}

void Headers::set(std::string_view name, std::string value) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return nameEquals(e.first, name); });
    if (it == entries_.end()) {
        entries_.emplace_back(std::string(name), std::move(value));
        return;
    }
    it->second = std::move(value);
    entries_.erase(std::remove_if(std::next(it), entries_.end(), [&](const Entry& e) { return nameEquals(e.first, name); }),
                   entries_.end());
}

void Headers::assign(std::string_view name, std::string_view value) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return nameEquals(e.first, name); });
    if (it == entries_.end()) {
        entries_.emplace_back(std::string(name), std::string(value));
        return;
    }
    it->second.assign(value);
    entries_.erase(std::remove_if(std::next(it), entries_.end(), [&](const Entry& e) { return nameEquals(e.first, name); }),
                   entries_.end());
}

void Headers::add(std::string name, std::string value) { entries_.emplace_back(std::move(name), std::move(value)); }

void Headers::remove(std::string_view name) {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return nameEquals(e.first, name); }),
        entries_.end());
}

bool Headers::has(std::string_view name) const { return find(name) != nullptr; }

std::optional<std::string> Headers::value(std::string_view name) const {
    if (const std::string* v = find(name)) return *v;
    return std::nullopt;
}

const std::string* Headers::find(std::string_view name) const {
    for (const auto& e : entries_)
        if (nameEquals(e.first, name)) return &e.second;
    return nullptr;
}

std::vector<std::string> Headers::values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (nameEquals(e.first, name)) out.push_back(e.second);
    return out;
}

void Headers::merge(const Headers& other) {
    for (const auto& e : other.entries_) remove(e.first);
    for (const auto& e : other.entries_) entries_.push_back(e);
}

}  // namespace platform
