#pragma once
// The names that a verified NPI registry record fixes in a form, and the
// line under the fields that says where they come from.
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

namespace quorvane {

struct NpiProviderInfo;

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
    // The lock for what is on screen: the registry record's names,
    // title-cased, while its NPI is the one in the field and no lookup runs.
    static NpiIdentityLock resolved(bool inFlight, const std::optional<std::string>& lookedUpNpi,
                                    const std::string& fieldText, const NpiProviderInfo* record);
    bool isLocked() const { return !npi.empty() && (firstName || lastName); }
    // Writes the locked names into the fields; an absent name leaves its field.
    void applyTo(const std::function<void(const std::string&)>& setFirstName,
                 const std::function<void(const std::string&)>& setLastName) const;
    bool operator==(const NpiIdentityLock&) const = default;
};

class NpiRegistryExplanationLine : public Gtk::Label {
public:
    explicit NpiRegistryExplanationLine(const std::string& npi);
    static std::string copyFor(const std::string& npi);
};

}  // namespace quorvane
