#include "app/models/photo/image_tier.h"

namespace quorvane {

std::string imageTierName(ImageTier tier) {
    switch (tier) {
        case ImageTier::thumb: return "thumb";
        case ImageTier::medium: return "medium";
        case ImageTier::original: return "original";
    }
    return "original";
}

std::string imageTierQuery(const std::vector<ImageTier>& tiers) {
    std::string out;
    for (ImageTier t : tiers) out += (out.empty() ? "" : ",") + imageTierName(t);
    return out;
}

}  // namespace quorvane
