#pragma once
// Length limits and line cuts for reported text. Lengths count UTF-16 code
// units, as the limits are written; cuts never split a code point. The input
// must be valid UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane::text_bounds {

std::size_t utf16Length(std::string_view text);
// The longest prefix of at most `maxUnits` UTF-16 code units.
std::string cutUtf16(std::string_view text, std::size_t maxUnits);
// Without leading and trailing white space (ASCII and Unicode blanks, line
// terminators).
std::string trim(std::string_view text);
// The text before its first line break (LF, CR, U+2028, U+2029).
std::string_view firstLine(std::string_view text);
bool hasLineBreak(std::string_view text);
// Runs of non-blank characters.
std::size_t wordCount(std::string_view text);
bool containsBlank(std::string_view text);

}  // namespace quorvane::text_bounds
