#pragma once
// Small UTF-8 text helpers shared by the formatters and validators. Case
// mapping and white space follow Unicode (through GLib), never ASCII rules.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::text {

// Removes leading and trailing Unicode white space.
std::string trim(std::string_view s);
bool isBlank(std::string_view s);
std::string toUpper(std::string_view s);
std::string toLower(std::string_view s);
// Length as counted in UTF-16 code units.
std::size_t utf16Length(std::string_view s);
// Number of code points.
std::size_t codePointCount(std::string_view s);
// The code points of `s`, each as its own UTF-8 text.
std::vector<std::string> codePoints(std::string_view s);
// The first user-perceived character (grapheme cluster) of `s`.
std::string firstGrapheme(std::string_view s);
// Splits at runs of white space and drops empty pieces.
std::vector<std::string> splitWords(std::string_view s);
// Splits at every occurrence of `sep` (empty pieces kept).
std::vector<std::string> split(std::string_view s, char sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
// Only the ASCII digits of `s`.
std::string digitsOf(std::string_view s);
bool isAsciiDigits(std::string_view s);
// The first character upper-cased, the rest unchanged.
std::string upperFirst(std::string_view s);

}  // namespace quorvane::text
