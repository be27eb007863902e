#pragma once
// Whether a file whose path contains `name` is mapped into this process:
// for tests of what loads when.
#include <fstream>
#include <string>

namespace testing_support {

inline bool mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos) return true;
    return false;
}

}  // namespace testing_support
