#include <gtest/gtest.h>

#include "app/models/enums/message_type.h"

using quorvane::MessageType;

namespace {

TEST(MessageType, EveryNameParsesBackAndOthersAreUnknown) {
    ASSERT_EQ(MessageType::values().size(), 7u);
    for (MessageType t : MessageType::values()) EXPECT_EQ(MessageType::fromJson(t.name()), t) << t;
    for (std::optional<std::string_view> text : {std::optional<std::string_view>{"Text"}, {"video"}, {""}, {"image "},
                                                 std::optional<std::string_view>{}}) {
        EXPECT_EQ(MessageType::fromJson(text), MessageType::unknown) << (text ? *text : "<null>");
    }
}

}  // namespace
