#pragma once
// Small pills of the specialties a member practises besides the primary
// one: the member's own claims (verified against the NPI registry or
// self-reported) or, without claims, the registry's further taxonomies.
#include <gtkmm/box.h>

#include <string>
#include <vector>

#include "app/models/npi/dental_taxonomy.h"
#include "app/models/npi/specialty_claim.h"
#include "app/models/user/user_model.h"

namespace quorvane {

class SpecialtyPills : public Gtk::Box {
public:
    struct Entry {
        std::string key;
        std::string label;
        bool verified = false;
        bool selfReported = false;
        bool operator==(const Entry&) const = default;
    };
    SpecialtyPills(std::vector<DentalTaxonomy> registryTaxonomies, std::vector<SpecialtyClaim> claims);

    static SpecialtyPills* forUser(const UserModel& member);
    // The registry taxonomies that become pills for the member.
    static std::vector<DentalTaxonomy> registryPillsFor(const UserModel& member);
    // The member's claims other than the primary specialty.
    static std::vector<SpecialtyClaim> claimsFor(const UserModel& member);
    // What forUser shows.
    static std::vector<Entry> entriesFor(const UserModel& member);
    static std::vector<Entry> entriesOf(const std::vector<DentalTaxonomy>& registryTaxonomies,
                                        const std::vector<SpecialtyClaim>& claims);
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

}  // namespace quorvane
