#include <gtest/gtest.h>

#include "app/models/enums/phi_attestation.h"

using quorvane::PhiAttestation;

namespace {

TEST(PhiAttestation, WireValueAndStatement) {
    ASSERT_EQ(PhiAttestation::values().size(), 1u);
    const PhiAttestation a = PhiAttestation::deidentified;
    EXPECT_EQ(a.wireValue(), "deidentified");
    EXPECT_EQ(a.statement(), "These images are de-identified: no face, eyes, names or dates visible");
    EXPECT_EQ(PhiAttestation::fromWireValue("deidentified"), a);
    EXPECT_FALSE(PhiAttestation::fromWireValue("Deidentified"));
    EXPECT_FALSE(PhiAttestation::fromWireValue(std::nullopt));
}

}  // namespace
