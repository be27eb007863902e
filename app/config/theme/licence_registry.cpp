#include "app/config/theme/licence_registry.h"

#include <mutex>

namespace quorvane {

namespace {
std::mutex g_mutex;
std::vector<LicenceRegistry::Source>& sources() {
    static std::vector<LicenceRegistry::Source> s;
    return s;
}
}  // namespace

void LicenceRegistry::addLicenceSource(Source source) {
    std::lock_guard lock(g_mutex);
    sources().push_back(std::move(source));
}

std::vector<LicenceEntry> LicenceRegistry::licences() {
    std::vector<Source> copy;
    {
        std::lock_guard lock(g_mutex);
        copy = sources();
    }
    std::vector<LicenceEntry> out;
    for (const auto& s : copy) {
        auto entries = s();
        out.insert(out.end(), entries.begin(), entries.end());
    }
    return out;
}

std::size_t LicenceRegistry::sourceCount() {
    std::lock_guard lock(g_mutex);
    return sources().size();
}

}  // namespace quorvane
