#pragma once
// A case title from an imported post's caption, with what could name a
// patient taken out.
#include <string>

namespace quorvane {

// The caption's first line without e-mail addresses, mentions, hashtags,
// phone numbers, dates and birth dates, ages, chart numbers and titled names
// ("Mrs Smith"), spaces collapsed, at most 80 characters; may be empty.
std::string importedTitleFromCaption(const std::string& caption);

}  // namespace quorvane
