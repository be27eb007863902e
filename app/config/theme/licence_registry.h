#pragma once
// The licences the application shows on its licence page. Sources are asked
// only when the page asks, so nothing is read before it is needed.
#include <functional>
#include <string>
#include <vector>

namespace quorvane {

struct LicenceEntry {
    std::string packageName;
    std::string text;
    friend bool operator==(const LicenceEntry&, const LicenceEntry&) = default;
};

class LicenceRegistry {
public:
    using Source = std::function<std::vector<LicenceEntry>()>;
    static void addLicenceSource(Source source);
    // Every entry of every source, in the order the sources were added.
    static std::vector<LicenceEntry> licences();
    static std::size_t sourceCount();
};

}  // namespace quorvane
