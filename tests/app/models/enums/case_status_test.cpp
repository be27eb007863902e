#include <gtest/gtest.h>

#include "app/models/enums/case_status.h"

using quorvane::CaseStatus;

namespace {

TEST(CaseStatus, EveryNameParsesBackAndOthersAreUnknown) {
    ASSERT_EQ(CaseStatus::values().size(), 5u);
    for (CaseStatus s : CaseStatus::values()) EXPECT_EQ(CaseStatus::fromName(s.name()), s) << s;
    for (std::optional<std::string_view> text : {std::optional<std::string_view>{"In Treatment"}, {"Completed"},
                                                 {"in_treatment"}, {""}, std::optional<std::string_view>{}}) {
        EXPECT_EQ(CaseStatus::fromName(text), CaseStatus::unknown) << (text ? *text : "<null>");
    }
}

TEST(CaseStatus, SelectableLeavesOutUnknown) {
    EXPECT_EQ(CaseStatus::selectable(), (std::vector<CaseStatus>{CaseStatus::planned, CaseStatus::inTreatment,
                                                                 CaseStatus::completed, CaseStatus::postOpEvaluation}));
}

TEST(CaseStatus, LabelsAndTextForm) {
    EXPECT_EQ(CaseStatus(CaseStatus::inTreatment).label(), "In Treatment");
    EXPECT_EQ(CaseStatus(CaseStatus::postOpEvaluation).label(), "Post-Op Evaluation");
    EXPECT_EQ(CaseStatus(CaseStatus::unknown).label(), "Unknown");
    EXPECT_EQ(CaseStatus(CaseStatus::completed).toString(), "CaseStatus.completed");
}

}  // namespace
