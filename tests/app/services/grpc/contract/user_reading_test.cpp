#include "app/services/grpc/contract/user_reading.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(UserReading, TheReplysHandleWinsOverTheOneSent) {
    struct Row {
        const char* error;
        std::optional<std::string> replied;
        std::optional<std::string> result;
    };
    for (const Row& row : {Row{"", "dr.ana", "dr.ana"}, Row{"", std::nullopt, "ana"}, Row{"", "", ""},
                           Row{"already_exists", "dr.ana", std::nullopt}}) {
        vorn::v1::SetUserHandleResponse response;
        response.set_error(row.error);
        if (row.replied) response.set_handle(*row.replied);
        EXPECT_EQ(readSetUserHandle(response, "ana"), row.result)
            << row.error << " / " << row.replied.value_or("<absent>");
    }
}

TEST(UserReading, NotFoundCountsAsRevoked) {
    struct Row {
        const char* error;
        bool revoked;
    };
    for (const Row& row :
         {Row{"", true}, Row{"not_found", true}, Row{"permission_denied", false}, Row{"internal", false}}) {
        vorn::v1::RevokeConnectedAppResponse response;
        response.set_error(row.error);
        EXPECT_EQ(readRevokeConnectedApp(response), row.revoked) << row.error;
    }
}

}  // namespace
}  // namespace quorvane
