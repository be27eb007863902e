#include <gtest/gtest.h>

#include "app/models/enums/enum_text.h"
#include "app/models/enums/message_status.h"

using quorvane::MessageStatus;
using quorvane::UnknownEnumValue;

namespace {

TEST(MessageStatus, EveryNameParsesBackAndOthersAreRefused) {
    ASSERT_EQ(MessageStatus::values().size(), 3u);
    for (MessageStatus s : MessageStatus::values()) EXPECT_EQ(MessageStatus::fromJson(s.name()), s) << s;
    for (std::optional<std::string_view> text : {std::optional<std::string_view>{"Sent"}, {"delivered"}, {""},
                                                 std::optional<std::string_view>{}}) {
        EXPECT_THROW(MessageStatus::fromJson(text), UnknownEnumValue) << (text ? *text : "<null>");
    }
}

}  // namespace
