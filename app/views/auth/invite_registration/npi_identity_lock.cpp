#include "app/views/auth/invite_registration/npi_identity_lock.h"

#include "app/repositories/npi/npi_repository.h"
#include "app/utils/extensions/string_ext.h"
#include "app/utils/unicode_text.h"
#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

namespace {
std::optional<std::string> presentName(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    std::string t = text::trim(*name);
    if (t.empty()) return std::nullopt;
    return t;
}
}  // namespace

NpiIdentityLock NpiIdentityLock::fromNames(const std::string& firstName, bool verified, const std::string& lastName,
                                           const std::string& npi,
                                           const std::optional<std::string>& preferredFirstName) {
    if (!verified) return {};
    const std::string number = text::trim(npi);
    if (number.empty()) return {};
    auto first = presentName(firstName);
    auto last = presentName(lastName);
    if (!first && !last) return {};
    return {number, first, last, presentName(preferredFirstName)};
}

NpiIdentityLock NpiIdentityLock::resolved(bool inFlight, const std::optional<std::string>& lookedUpNpi,
                                          const std::string& fieldText, const NpiProviderInfo* record) {
    const std::string field = text::trim(fieldText);
    if (!record || inFlight) return {};
    if (text::trim(lookedUpNpi.value_or("")) != field) return {};
    auto titled = [](const std::optional<std::string>& name) -> std::string {
        return name ? StringHelpers::titleCaseName(*name) : std::string();
    };
    return fromNames(titled(record->prefillFirstName()), true, titled(record->lastName), field,
                     titled(record->firstName));
}

void NpiIdentityLock::applyTo(const std::function<void(const std::string&)>& setFirstName,
                              const std::function<void(const std::string&)>& setLastName) const {
    if (firstName && setFirstName) setFirstName(*firstName);
    if (lastName && setLastName) setLastName(*lastName);
}

NpiRegistryExplanationLine::NpiRegistryExplanationLine(const std::string& npi) : Gtk::Label(copyFor(npi)) {
    set_xalign(0);
    set_line_wrap(true);
    set_max_width_chars(1);
    set_hexpand(true);
    get_style_context()->add_class("npi-registry-explanation");
    a11y::setKey(*this, "npiRegistryExplanationLine");
}

std::string NpiRegistryExplanationLine::copyFor(const std::string& npi) {
    return "These details come from your public NPI record (NPI " + npi +
           "). Check them over. Anything that looks off you can fix here, and updating your NPPES listing keeps it "
           "right everywhere else.";
}

}  // namespace quorvane
