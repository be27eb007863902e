#pragma once
// The look the CE offering pages share, their centred column and the
// unavailable state.
#include <gtkmm/box.h>

#include <string>

namespace Gtk {
class Container;
class ScrolledWindow;
}  // namespace Gtk

namespace quorvane {

void ensureCeOfferingStyles();
// Destroys every child.
void ceClear(Gtk::Container& box);
// A vertically scrolling, centred column of at most 720 px, padded.
Gtk::ScrolledWindow* ceScrollingColumn(Gtk::Box*& column);
// A centred, wrapped text that fills the page.
Gtk::Widget* ceCentredText(const std::string& text, const std::string& key = {});

// "CE isn't available yet" under a large certificate mark; no action.
class CeOfferingsUnavailableState : public Gtk::Box {
public:
    static constexpr const char* kKey = "ceOfferings.unavailable";
    CeOfferingsUnavailableState();
};

}  // namespace quorvane
