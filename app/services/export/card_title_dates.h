#pragma once
// The date rule of a shareable case card's title, which imported captions
// follow too: the text without the dates it holds (2024-05-01, 5/1/24,
// March 3rd, 2024, 3 Mar, May 2024) and what they leave behind; a text
// without dates comes back only trimmed.
#include <string>

namespace quorvane {

std::string stripCardTitleDates(const std::string& text);

}  // namespace quorvane
