#pragma once
// A development page that shows the NPI views and the member pills before
// the registration and profile forms exist: the verification card, the
// status badge with what it hands its form, a locked and an unlocked name
// field, the registry link, the practice card over demo enrichment data,
// the credential and position pills and a membership heading; then the
// home address form, the member's locations and an NPI record's locations
// with their link status; then the NPI practice import, the auto-fill
// dialog and the practice search.
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

namespace quorvane {

class NpiDevPage : public Gtk::ScrolledWindow {
public:
    static constexpr const char* kRouteName = "dev-npi";
    // A seeded registry record of the local backend.
    static constexpr const char* kDemoNpi = "1234567893";

    NpiDevPage();

    Glib::RefPtr<Gtk::EntryBuffer> cardField() const { return cardField_; }
    Glib::RefPtr<Gtk::EntryBuffer> badgeField() const { return badgeField_; }
    // What the badge last handed its form.
    Gtk::Label& badgeReport() { return badgeReport_; }
    // The member's locations, once the page is in a provider scope.
    Gtk::Widget* locationsSection() const { return locations_; }
    // The import, auto-fill and practice search, once in a provider scope.
    Gtk::Widget* practicesSection() const { return practices_; }

private:
    void addLocationsSection();

    Gtk::Box* column_ = nullptr;
    Gtk::Widget* locations_ = nullptr;
    Gtk::Widget* practices_ = nullptr;
    Glib::RefPtr<Gtk::EntryBuffer> cardField_;
    Glib::RefPtr<Gtk::EntryBuffer> badgeField_;
    Gtk::Label badgeReport_;
};

}  // namespace quorvane
