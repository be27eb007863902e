#pragma once
// Whether a practice name that a place lookup found should replace the
// name a location has: a name made of a provider's own name and degree
// gives way to any found name, a plain one to a name that says it is a
// practice.
#include <optional>
#include <string>

namespace quorvane {

class PracticeNameService {
public:
    // Holds a credential suffix such as DDS or D.M.D.
    bool isNPIGeneratedName(const std::string& name) const;
    // The candidate is a business name and the current one is not, and
    // neither holds the other.
    bool isGoogleNameBetter(const std::string& current, const std::string& candidate) const;
    bool shouldReplacePracticeName(const std::optional<std::string>& current, const std::string& candidate) const;
};

}  // namespace quorvane
