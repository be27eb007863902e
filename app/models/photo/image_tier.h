#pragma once
// The size tiers of a stored photo, and the state of a staged photo's
// enhance preview (in-app only, no wire form).
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

enum class ImageTier { thumb, medium, original };

// "thumb", "medium", "original": also the values of the "tiers" query.
std::string imageTierName(ImageTier tier);
// The tiers joined by commas ("thumb,medium").
std::string imageTierQuery(const std::vector<ImageTier>& tiers);

enum class EnhanceStatus { idle, enhancing, enhanced, unchanged, failed, disabled };

}  // namespace quorvane
