#include "app/models/enums/phi_attestation.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::string_view, PhiAttestation::count> kPhiAttestationNames = {"deidentified"};
constexpr std::array<std::string_view, PhiAttestation::count> kPhiAttestationWireValues = {"deidentified"};
constexpr std::array<std::string_view, PhiAttestation::count> kPhiAttestationStatements = {
    "These images are de-identified: no face, eyes, names or dates visible",
};
static_assert(static_cast<std::size_t>(PhiAttestation::deidentified) + 1 == PhiAttestation::count);

}  // namespace

std::string_view PhiAttestation::name() const noexcept { return kPhiAttestationNames[index()]; }
std::string_view PhiAttestation::wireValue() const noexcept { return kPhiAttestationWireValues[index()]; }
std::string_view PhiAttestation::statement() const noexcept { return kPhiAttestationStatements[index()]; }
std::string PhiAttestation::toString() const { return enum_detail::qualifiedName("PhiAttestation", name()); }

const std::array<PhiAttestation, PhiAttestation::count>& PhiAttestation::values() {
    return enum_detail::kAllValues<PhiAttestation>;
}

std::optional<PhiAttestation> PhiAttestation::fromWireValue(std::optional<std::string_view> text) {
    return enum_detail::exactly<PhiAttestation>(kPhiAttestationWireValues, text);
}

std::ostream& operator<<(std::ostream& os, PhiAttestation value) { return os << value.toString(); }

}  // namespace quorvane
