#pragma once
// The names that a verified NPI registry record fixes in a form, and the
// line under the fields that says where they come from.
#include <gtkmm/label.h>

#include <optional>
#include <string>

namespace quorvane {

struct NpiIdentityLock {
    std::string npi;  // trimmed; empty in the empty lock
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> preferredFirstName;

    // A lock from names already known: empty unless verified, with an NPI
    // and at least one of the two names.
    static NpiIdentityLock fromNames(const std::string& firstName, bool verified, const std::string& lastName,
                                     const std::string& npi,
                                     const std::optional<std::string>& preferredFirstName = std::nullopt);
    bool isLocked() const { return !npi.empty() && (firstName || lastName); }
};

class NpiRegistryExplanationLine : public Gtk::Label {
public:
    explicit NpiRegistryExplanationLine(const std::string& npi);
    static std::string copyFor(const std::string& npi);
};

}  // namespace quorvane
