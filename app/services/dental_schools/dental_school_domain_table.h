#pragma once
// The known school e-mail domains and the directory search texts that stand
// in for some schools' names. Configuration data: the bundle ships them as
// data/dental_school_domains.json.
#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/state/provider_types.h"

namespace quorvane {

struct DentalSchoolDomainTable {
    // Lower-case domain to the school's full name, in the file's order.
    std::vector<std::pair<std::string, std::string>> domains;
    // Lower-case domain to the text the directory is searched with instead
    // of the school's name.
    std::map<std::string, std::string> aliases;

    // Entries without a text domain and name are skipped; a later entry for
    // a domain already listed is ignored.
    static DentalSchoolDomainTable fromJson(const nlohmann::ordered_json& json);
    // Empty when the file is missing or not JSON.
    static DentalSchoolDomainTable load(const std::string& path);
    // The name listed for `domain` (lower case), or none.
    std::optional<std::string> schoolFor(const std::string& domain) const;

    static constexpr const char* fileName = "dental_school_domains.json";
};

// Read once from the bundle's data directory (the source tree's data/ when
// the app runs without a host). Kept for the life of the container.
extern const platform::Provider<std::shared_ptr<const DentalSchoolDomainTable>> dentalSchoolDomainTableProvider;

}  // namespace quorvane
