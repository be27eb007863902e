#include "app/services/grpc/contract/location_reading.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(LocationReading, TypesAreReadInLowerCaseWithPracticeForAnythingElse) {
    struct Row {
        const char* text;
        LocationKind kind;
    };
    for (const Row& row : {Row{"home", LocationKind::home}, Row{"HOME", LocationKind::home},
                           Row{"practice", LocationKind::practice}, Row{"Work", LocationKind::practice},
                           Row{"work", LocationKind::practice}, Row{"event", LocationKind::event},
                           Row{"Temporary", LocationKind::event}, Row{"job_search_area", LocationKind::jobSearchArea},
                           Row{"job_search_location", LocationKind::jobSearchArea},
                           Row{"JobSearchLocation", LocationKind::jobSearchArea},
                           Row{"preferred", LocationKind::jobSearchArea}, Row{"", LocationKind::practice},
                           Row{"office", LocationKind::practice}})
        EXPECT_EQ(readLocationType(row.text), row.kind) << row.text;
    EXPECT_EQ(locationTypeText(LocationKind::jobSearchArea), "job_search_area");
    EXPECT_EQ(locationTypeText(readLocationType("Work")), "practice");
}

TEST(LocationReading, NotFoundIsTheOwnCaseOfSetPrimaryLocation) {
    struct Row {
        const char* error;
        SetPrimaryOutcome outcome;
    };
    for (const Row& row : {Row{"", SetPrimaryOutcome::done}, Row{"not_found", SetPrimaryOutcome::notFound},
                           Row{"permission_denied", SetPrimaryOutcome::failed},
                           Row{"internal", SetPrimaryOutcome::failed}}) {
        vorn::v1::SetPrimaryLocationResponse response;
        response.set_error(row.error);
        response.set_already_primary(true);
        EXPECT_EQ(readSetPrimaryLocation(response), row.outcome) << row.error;
    }
}

}  // namespace
}  // namespace quorvane
