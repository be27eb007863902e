#pragma once
// The one specialty the profile shows: specialties on the member's NPI
// record (verified) come first in the sheet, the others are self-reported,
// and the member can go back to the automatic choice. The page keeps the
// choice and builds the picker again with it.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/job_position.h"
#include "app/models/npi/dental_taxonomy.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace quorvane {

// The sheet's answer: a specialty, or none for the automatic choice.
struct SpecialtyChoice {
    std::optional<JobPosition> specialty;
};

class SpecialtyPicker : public Gtk::Box {
public:
    struct Params {
        std::vector<DentalTaxonomy> npiTaxonomies;
        std::optional<JobPosition> value;
        std::optional<JobPosition> npiDefault;
        std::optional<JobPosition> positionDefault;
        std::function<void(std::optional<JobPosition>)> onChanged;
    };
    explicit SpecialtyPicker(Params params);
    ~SpecialtyPicker() override;

    // Primary entries' specialties first, then the others', each once.
    static std::vector<JobPosition> npiSpecialties(const std::vector<DentalTaxonomy>& taxonomies);
    // The first primary entry's specialty, else the first entry's.
    static std::optional<JobPosition> npiPrimarySpecialty(const std::vector<DentalTaxonomy>& taxonomies);
    // "specialtyPicker.option." followed by the specialty's name.
    static std::string optionKey(JobPosition specialty);

    std::optional<JobPosition> effective() const;
    std::optional<JobPosition> fallback() const;
    bool selectedIsSelfReported() const;

    Gtk::Button* tile() const { return tile_; }
    Gtk::Label* valueLabel() const { return valueLabel_; }
    Gtk::Label* selfReportedHelper() const { return helper_; }

    // Opens the sheet; completes when it closes (after onChanged, if chosen).
    platform::Future<void> open();

private:
    Params params_;
    Gtk::Button* tile_ = nullptr;
    Gtk::Label* valueLabel_ = nullptr;
    Gtk::Label* helper_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
