#include "app/providers/jobs/jobs_enabled.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

struct SwitchCase {
    const char* setting;
    bool on;
};

class ResolveJobsEnabled : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(ResolveJobsEnabled, OnOnlyWhenEmptyOrTrue) {
    EXPECT_EQ(resolveJobsEnabled(GetParam().setting), GetParam().on) << '"' << GetParam().setting << '"';
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolveJobsEnabled,
                         ::testing::Values(SwitchCase{"", true}, SwitchCase{"   ", true}, SwitchCase{"true", true},
                                           SwitchCase{" TRUE\t", true}, SwitchCase{"True", true},
                                           SwitchCase{"1", false}, SwitchCase{"no", false},
                                           SwitchCase{"yes", false}, SwitchCase{"false", false},
                                           SwitchCase{"off", false}, SwitchCase{"t rue", false}));

}  // namespace
}  // namespace quorvane
