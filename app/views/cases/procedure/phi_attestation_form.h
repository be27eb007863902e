#pragma once
// The member's statement that new case photos are de-identified, and the
// note a page shows when the photos changed after the statement was given.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>

#include "app/models/enums/phi_attestation.h"

namespace quorvane {

class MIcon;
class MTappable;

class PhiAttestationForm : public Gtk::Box {
public:
    using OnChanged = std::function<void(const std::optional<PhiAttestation>&)>;
    struct Params {
        bool compact = false;
        bool enabled = true;
        std::optional<PhiAttestation> value{};
        OnChanged onChanged{};
    };
    explicit PhiAttestationForm(Params params);

    // What the page passes on a rebuild; the form keeps no answer itself.
    void setValue(const std::optional<PhiAttestation>& value);
    void setEnabled(bool enabled);
    bool checked() const;
    // The statement row: one accessible check box.
    MTappable& row() { return *row_; }
    // What a tap on the row or its box does.
    void toggle();

private:
    void reflect();

    Params params_;
    MTappable* row_ = nullptr;
    MIcon* box_ = nullptr;
    Gtk::Label statement_;
};

class AttestationResetNote : public Gtk::Box {
public:
    static constexpr const char* kText = "Photos changed. Confirm again.";
    AttestationResetNote();
};

}  // namespace quorvane
