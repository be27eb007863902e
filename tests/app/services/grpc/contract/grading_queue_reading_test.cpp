#include "app/services/grpc/contract/grading_queue_reading.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(GradingQueueReading, BlankTextsOfAQueueItemAreAbsent) {
    struct Row {
        std::optional<std::string> text;
        std::optional<std::string> read;
    };
    for (const Row& row : {Row{std::nullopt, std::nullopt}, Row{"", std::nullopt}, Row{"   ", std::nullopt},
                           Row{" \t\n", std::nullopt}, Row{"Endo I", "Endo I"}, Row{" Endo I ", " Endo I "}}) {
        vorn::v1::GradingQueueItem item;
        if (row.text) {
            item.set_context_name(*row.text);
            item.set_grading_organization_id(*row.text);
            item.set_assignment_name(*row.text);
            item.set_assignment_default_category_id(*row.text);
        }
        auto r = readGradingQueueItem(item);
        const std::string name = row.text ? "\"" + *row.text + "\"" : "<absent>";
        EXPECT_EQ(r.contextName, row.read) << name;
        EXPECT_EQ(r.gradingOrganizationId, row.read) << name;
        EXPECT_EQ(r.assignmentName, row.read) << name;
        EXPECT_EQ(r.assignmentDefaultCategoryId, row.read) << name;
    }
    vorn::v1::GradingQueueItem item;
    item.add_procedure_category_ids("c1");
    item.add_procedure_category_ids("c2");
    EXPECT_EQ(readGradingQueueItem(item).procedureCategoryIds, (std::vector<std::string>{"c1", "c2"}));
}

}  // namespace
}  // namespace quorvane
