#pragma once
// The NPI practice import, the auto-fill dialog and the practice search on
// the NPI development page until the profile dialogs host them: the signed-in
// member's record is enriched and checked for links, the selection dialog
// picks locations and roles, and the import sends them.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

class MButton;
class PracticeSearchWidget;

class PracticeImportDevSection : public Gtk::Box {
public:
    PracticeImportDevSection(platform::ProviderContainer& container, std::string fallbackNpi);
    ~PracticeImportDevSection() override;

    void startImport();
    void startAutoFill();
    // The record to import from: the member's own until changed.
    Gtk::Entry& npiField() { return npi_; }
    Gtk::Label& importStatus() { return importStatus_; }
    // Shown after the record could not be read or the import failed.
    MButton* importRetry() const { return retry_; }
    Gtk::Label& autoFillStatus() { return autoFillStatus_; }
    Gtk::Label& pickedPractice() { return picked_; }
    PracticeSearchWidget* search() const { return search_; }

private:
    std::string memberNpi() const;
    void showBusy(bool busy);

    platform::ProviderContainer& container_;
    std::string fallbackNpi_;
    Gtk::Box importRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Entry npi_;
    Gtk::Box statusRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label importStatus_;
    MButton* retry_ = nullptr;
    Gtk::Label autoFillStatus_;
    Gtk::Label picked_;
    PracticeSearchWidget* search_ = nullptr;
    bool busy_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
