#pragma once
// The case detail page's collapsible block of a case's treatments: each
// treatment the catalogue knows, by name, with its tooth areas as chips.
// It follows the treatment catalogue of the provider scope it is placed
// under; a treatment the catalogue lacks (or every one, while the catalogue
// loads or after it failed) is left out.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

#include "app/models/treatments/treatment_model.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class MIcon;
class MTappable;

// The chip texts of an area text: brackets, braces and blanks dropped,
// split at commas, digits marked as teeth ("[3, 14]" gives "#3", "#14").
std::vector<std::string> caseTreatmentAreaChips(const std::string& areas);

// The case's treatments the catalogue has, in the case's order, each with
// the catalogue entry's name, code and tag.
std::vector<CaseTreatmentModel> shownCaseTreatments(const std::vector<CaseTreatmentModel>& caseTreatments,
                                                    const std::vector<TreatmentModel>& catalogue);

class CaseTreatmentsView : public Gtk::Box {
public:
    static constexpr const char* kTitle = "Treatments/CDT codes";

    explicit CaseTreatmentsView(std::vector<CaseTreatmentModel> caseTreatments);
    ~CaseTreatmentsView() override;

    bool expanded() const { return expanded_; }
    // What tapping the header does.
    void toggle();
    MTappable& header() { return *header_; }
    // The treatments currently listed.
    const std::vector<CaseTreatmentModel>& shown() const { return shown_; }

private:
    void follow(platform::ProviderContainer& container);
    void showCatalogue(const std::vector<TreatmentModel>& catalogue);

    std::vector<CaseTreatmentModel> caseTreatments_;
    std::vector<CaseTreatmentModel> shown_;
    bool expanded_ = true;
    bool following_ = false;
    MTappable* header_ = nullptr;
    MIcon* chevron_ = nullptr;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 12};
};

}  // namespace quorvane
