#pragma once
// The case lists' source as the production wiring fills it from the
// app-wide post controller.
#include <gtest/gtest.h>

#include <vector>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/providers/cases/case_lists.h"

namespace quorvane::testing {

inline std::vector<platform::ProviderOverride> wiredCaseListSource() {
    std::vector<platform::ProviderOverride> out;
    for (auto& o : arrivedAreaOverrides())
        if (o.def == &allCasesProvider.def()) out.push_back(o);
    EXPECT_EQ(out.size(), 1u) << "the wiring fills the case lists' source once";
    return out;
}

}  // namespace quorvane::testing
