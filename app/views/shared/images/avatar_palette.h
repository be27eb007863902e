#pragma once
// The colour and the letters of a member's initials disc. One hash picks
// the colour everywhere a member is drawn without a photo.
#include <cstdint>
#include <optional>
#include <string>

#include "app/config/theme/color.h"

namespace quorvane {

// One-at-a-time over the seed's UTF-16 code units, final mix included,
// kept to 30 bits, never 0.
std::uint32_t avatarSeedHash(const std::string& seed);
// One of twelve opaque colours; the same seed always gives the same one.
Color avatarSeedColor(const std::string& seed);

// The disc's letters: the first two characters of the trimmed initials in
// upper case; without initials, the first two letters or digits of the
// seed (of its part before "@"); "" when none is left.
std::string initialsDiscText(const std::optional<std::string>& initials, const std::optional<std::string>& seed);

}  // namespace quorvane
