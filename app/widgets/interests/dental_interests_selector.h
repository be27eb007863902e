#pragma once
// Dental interests as toggle chips under their category headings. It keeps
// no state: the owner passes the selection in and gets every new selection
// back, in the order the interests were chosen.
#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <vector>

#include "app/models/enums/dental_interest.h"

namespace Gtk {
class ToggleButton;
}

namespace quorvane {

// A copy of `selection` without the first occurrence of `interest`, or with
// it appended when it is not there.
std::vector<DentalInterest> toggleDentalInterest(const std::vector<DentalInterest>& selection,
                                                 DentalInterest interest);

class DentalInterestsSelector : public Gtk::Box {
public:
    using OnChanged = std::function<void(std::vector<DentalInterest>)>;
    DentalInterestsSelector(std::vector<DentalInterest> selection, OnChanged onChanged, std::string title,
                            std::string subtitle);

    // The owner's new selection.
    void setSelection(std::vector<DentalInterest> selection);
    Gtk::ToggleButton* chip(DentalInterest interest) const;

private:
    void refresh();
    std::vector<DentalInterest> selection_;
    OnChanged onChanged_;
    std::vector<Gtk::ToggleButton*> chips_;
    bool refreshing_ = false;
};

}  // namespace quorvane
