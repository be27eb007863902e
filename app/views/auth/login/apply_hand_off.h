#pragma once
// What the login page hands the application wizard beside "/apply": the
// e-mail typed there and whether its own terms box was ticked. Consent
// reaches the wizard only this way, never from the link.
#include <string>

namespace quorvane {

struct ApplyHandOff {
    std::string email;
    bool termsAccepted = false;
};

}  // namespace quorvane
