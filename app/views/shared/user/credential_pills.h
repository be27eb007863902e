#pragma once
// Pills for a member's verified credentials beside the name: licensed
// dentist, and the product's own team. Nothing at all without either.
#include <gtkmm/flowbox.h>

namespace quorvane {

class CredentialPills : public Gtk::FlowBox {
public:
    struct Params {
        bool licensedDentist = false;
        bool quorvaneTeam = false;
        bool compact = false;
    };
    explicit CredentialPills(Params params);
    bool empty() const { return !params_.licensedDentist && !params_.quorvaneTeam; }

private:
    Params params_;
};

// The pills' look, once per screen.
void ensurePillStyles();

}  // namespace quorvane
