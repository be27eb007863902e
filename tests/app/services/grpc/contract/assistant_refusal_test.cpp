#include "app/services/grpc/contract/assistant_refusal.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(AssistantRefusal, FirstErrorEventCodes) {
    struct Row {
        const char* code;
        std::optional<AssistantRefusal> refusal;
    };
    for (const Row& row : {
             Row{"not_found", AssistantRefusal{404, "not_found"}},
             Row{"permission_denied", AssistantRefusal{403, "permission_denied"}},
             Row{"permission_denied:quota_exceeded", AssistantRefusal{403, "quota_exceeded"}},
             Row{"permission_denied:a:b", AssistantRefusal{403, "b"}},
             Row{"invalid_argument", AssistantRefusal{400, "invalid_argument"}},
             Row{"invalid_argument:too long", AssistantRefusal{400, "invalid_argument:too long"}},
             Row{"not_found:case", std::nullopt},
             Row{"NOT_FOUND", std::nullopt},
             Row{"internal", std::nullopt},
             Row{"", std::nullopt},
         })
        EXPECT_EQ(assistantRefusal(row.code), row.refusal) << row.code;
}

}  // namespace
}  // namespace quorvane
