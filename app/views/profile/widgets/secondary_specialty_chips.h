#pragma once
// Up to three further specialties a member lists beside the shown one: a
// chip for each of the fourteen dental specialties but the primary, marked
// when the member's NPI record names it. At the cap the unselected chips
// are disabled; a selected one can always be removed.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/job_position.h"
#include "app/models/npi/dental_taxonomy.h"

namespace Gtk {
class ToggleButton;
}

namespace quorvane {

class SecondarySpecialtyChips : public Gtk::Box {
public:
    static constexpr std::size_t kMaxSelected = 3;
    struct Params {
        std::vector<JobPosition> selected;
        std::function<void(std::vector<JobPosition>)> onChanged;
        std::vector<DentalTaxonomy> npiTaxonomies;
        std::optional<JobPosition> primarySpecialty;
    };
    explicit SecondarySpecialtyChips(Params params);

    // "secondarySpecialtyChips." followed by the position's name.
    static std::string chipKey(JobPosition position);
    // The positions offered, in order, without the primary.
    static std::vector<JobPosition> offered(const std::optional<JobPosition>& primary);
    // The list a tap on `position` gives.
    static std::vector<JobPosition> toggled(const std::vector<JobPosition>& selected, JobPosition position);
    Gtk::ToggleButton* chip(JobPosition position) const;

private:
    Params params_;
    std::vector<std::pair<JobPosition, Gtk::ToggleButton*>> chips_;
};

}  // namespace quorvane
