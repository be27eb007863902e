#pragma once
// Folds the hash of one more part into a running hash, so records hash
// every field the same way.
#include <cstddef>

namespace platform {

inline std::size_t hashCombine(std::size_t seed, std::size_t part) {
    return seed ^ (part + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace platform
