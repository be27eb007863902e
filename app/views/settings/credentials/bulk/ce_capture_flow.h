#pragma once
// The capture's question and its closing words: before anything is
// uploaded the member confirms that the files hold no patient
// information; after a save the capture says how far the year has come.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "app/models/credential_vault/vault_records.h"
#include "platform/async/future.h"

namespace quorvane {

// "Read 1 certificate", "Read 3 certificates".
std::string ceAttestTitle(std::size_t count);
// "Added." or "Added 3.", then the year's hours when the ledger was read:
// "Added 3. 12.5 of 25 hours for 2026.", "Added 2. 7 hours for 2026.".
std::string ceAddedMessage(int saved, const std::optional<CeSummary>& summary, int year);

class CeAttestDialog : public Gtk::Box {
public:
    CeAttestDialog(std::size_t count, std::function<void(bool)> answer);

    Gtk::Label& title() { return title_; }
    Gtk::CheckButton& attest() { return attest_; }
    Gtk::Button& cancelButton() { return cancel_; }
    Gtk::Button& continueButton() { return continue_; }

private:
    Gtk::Label title_;
    Gtk::CheckButton attest_{"None of these contain patient information"};
    Gtk::Button cancel_{"Cancel"};
    Gtk::Button continue_{"Continue"};
    std::function<void(bool)> answer_;
};

// True only when the member ticked the box and pressed Continue.
platform::Future<bool> showCeAttestDialog(Gtk::Widget& context, std::size_t count);

}  // namespace quorvane
