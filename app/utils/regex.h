#pragma once
// Regular expressions over outside text through PCRE2, compiled once and
// shared. Patterns are written in the ECMAScript dialect the reporting rules
// use: `$` matches only at the very end, `\s` covers the Unicode blanks that
// ECMAScript counts, and a match that runs into the engine's limits throws
// RegexLimitError so that the caller can refuse the text instead of guessing.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

class RegexLimitError : public std::runtime_error {
public:
    RegexLimitError() : std::runtime_error("regular expression limit reached") {}
};

class Regex {
public:
    enum Flags : unsigned { none = 0, caseless = 1 };

    struct Match {
        std::size_t begin = 0;
        std::size_t end = 0;
        // Byte ranges of the capture groups; npos when a group took no part.
        std::vector<std::pair<std::size_t, std::size_t>> groups;
        std::string_view group(std::string_view subject, std::size_t i) const;
    };

    // Throws std::invalid_argument when the pattern does not compile.
    explicit Regex(std::string_view pattern, unsigned flags = none);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // The subject must be valid UTF-8 (see validUtf8()).
    std::optional<Match> search(std::string_view subject, std::size_t from = 0) const;
    bool found(std::string_view subject) const { return search(subject).has_value(); }
    // Replaces every match, left to right, with `replacement`.
    std::string replaceAll(std::string_view subject, std::string_view replacement) const;
    // Replaces every match with what `f` makes of it.
    std::string replaceAll(std::string_view subject,
                           const std::function<std::string(std::string_view subject, const Match&)>& f) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view text);

}  // namespace quorvane
