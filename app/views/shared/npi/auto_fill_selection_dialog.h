#pragma once
// The dialog that asks which values of the member's NPI record replace
// what his profile form holds: first name, last name, phone and position.
// Closes with every offered field and whether it was chosen, or with none
// on Cancel or dismissal; it changes nothing itself.
#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace quorvane {

struct NPIFieldSuggestions;

struct AutoFillSelectionInputs {
    // Field key to its non-empty suggested text.
    std::vector<std::pair<std::string, std::string>> nonEmptySuggestions;
    std::string currentFirstName;
    std::string currentLastName;
    std::string currentPhone;
    std::string currentPosition;

    static AutoFillSelectionInputs of(const NPIFieldSuggestions& suggestions, std::string firstName,
                                      std::string lastName, std::string phone, std::string position);
};

struct AutoFillOption {
    std::string key;
    std::string label;
    std::string icon;
    // As shown: a position with each word capitalised.
    std::string suggested;
    // Shown only when it differs from the suggestion, case ignored.
    std::optional<std::string> current;
};

// The offered fields, in display order.
std::vector<AutoFillOption> autoFillOptions(const AutoFillSelectionInputs& inputs);
// "DENTAL HYGIENIST" → "Dental Hygienist"; split at single blanks.
std::string capitalizeAutoFillPosition(const std::string& text);

class AutoFillSelectionView : public Gtk::Box {
public:
    AutoFillSelectionView(AutoFillSelectionInputs inputs, std::function<void(std::map<std::string, bool>)> onApply,
                          std::function<void()> onCancel);
    const std::map<std::string, bool>& selections() const { return selections_; }

private:
    void rebuild();

    std::vector<AutoFillOption> options_;
    std::map<std::string, bool> selections_;
    std::function<void(std::map<std::string, bool>)> onApply_;
    std::function<void()> onCancel_;
    Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 8};
    platform::WidgetLifetime lifetime_;
};

class AutoFillSelectionDialog {
public:
    static platform::Future<std::optional<std::map<std::string, bool>>> show(Gtk::Widget& context,
                                                                             AutoFillSelectionInputs inputs);
};

}  // namespace quorvane
