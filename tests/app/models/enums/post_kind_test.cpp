#include <gtest/gtest.h>

#include "app/models/enums/enum_text.h"
#include "app/models/enums/post_kind.h"

using quorvane::PostKind;
using quorvane::UnknownEnumValue;

namespace {

TEST(PostKind, EveryPostTypeParsesBack) {
    ASSERT_EQ(PostKind::values().size(), 5u);
    for (PostKind k : PostKind::values()) EXPECT_EQ(PostKind::fromJson(k.postableType()), k) << k;
    EXPECT_EQ(PostKind::fromJson("case"), PostKind::cases);
    EXPECT_EQ(PostKind::fromJson("article"), PostKind::articles);
    EXPECT_EQ(PostKind(PostKind::poll).postableType(), "poll");
}

TEST(PostKind, UnknownTextIsRefused) {
    for (std::optional<std::string_view> text : {std::optional<std::string_view>{"cases"}, {"Case"}, {"video"}, {""},
                                                 {" case"}, std::optional<std::string_view>{}}) {
        try {
            PostKind::fromJson(text);
            ADD_FAILURE() << "parsed " << (text ? *text : "<null>");
        } catch (const UnknownEnumValue& e) {
            EXPECT_EQ(e.enumName(), "PostKind");
            EXPECT_EQ(e.text(), text ? std::optional<std::string>(std::string(*text)) : std::nullopt);
        }
    }
}

}  // namespace
