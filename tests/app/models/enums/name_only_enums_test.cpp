#include <gtest/gtest.h>

#include "app/models/enums/chat_type.h"
#include "app/models/enums/connection_status.h"
#include "app/models/enums/npi_policy.h"
#include "app/models/enums/state_status.h"

namespace {

template <class E>
class NameOnlyEnum : public ::testing::Test {};

using Types = ::testing::Types<quorvane::ChatType, quorvane::StateStatus, quorvane::ConnectionStatus,
                               quorvane::NpiPolicy>;
TYPED_TEST_SUITE(NameOnlyEnum, Types);

// Read back by exact name; any other text leaves the value unset.
TYPED_TEST(NameOnlyEnum, EveryNameParsesBackAndOthersGiveNothing) {
    for (TypeParam v : TypeParam::values()) {
        EXPECT_EQ(TypeParam::fromName(v.name()), v) << v;
        const std::string upper = std::string(1, static_cast<char>(std::toupper(v.name()[0]))) +
                                  std::string(v.name().substr(1));
        EXPECT_FALSE(TypeParam::fromName(upper)) << upper;
        EXPECT_FALSE(TypeParam::fromName(std::string(v.name()) + " ")) << v;
    }
    EXPECT_FALSE(TypeParam::fromName(""));
    EXPECT_FALSE(TypeParam::fromName(std::nullopt));
}

TEST(NameOnlyEnums, ValuesInOrder) {
    using quorvane::ChatType;
    using quorvane::ConnectionStatus;
    using quorvane::NpiPolicy;
    using quorvane::StateStatus;
    EXPECT_EQ(ChatType::values().size(), 2u);
    EXPECT_EQ(ChatType(ChatType::group).index(), 1);
    EXPECT_EQ(ChatType(ChatType::oneToOne).name(), "oneToOne");
    EXPECT_EQ(StateStatus::values().size(), 4u);
    EXPECT_EQ(StateStatus(StateStatus::error).index(), 3);
    EXPECT_EQ(ConnectionStatus::values().size(), 6u);
    EXPECT_EQ(ConnectionStatus(ConnectionStatus::mutualPending).index(), 3);
    EXPECT_EQ(ConnectionStatus(ConnectionStatus::blocked).toString(), "ConnectionStatus.blocked");
    EXPECT_EQ(NpiPolicy::values().size(), 4u);
    EXPECT_EQ(NpiPolicy(NpiPolicy::notAsked).index(), 3);
}

}  // namespace
