#include <gtest/gtest.h>

#include <string>

#include "app/models/enums/message_display.h"

using quorvane::MessageDisplay;
using quorvane::MessageType;

namespace {

TEST(MessageDisplay, TextIsCutAfterOneHundredCharacters) {
    const std::string hundred(100, 'a');
    EXPECT_EQ(MessageDisplay::getPreviewText(MessageType::text, hundred), hundred);
    std::string longer(101, 'b');
    longer.replace(97, 4, "cdef");
    std::string cut(97, 'b');
    cut += "...";
    EXPECT_EQ(MessageDisplay::getPreviewText(MessageType::text, longer), cut);
    EXPECT_EQ(MessageDisplay::getPreviewText(MessageType::text, ""), "");
}

TEST(MessageDisplay, CutsCountCharactersNotBytes) {
    // 100 two-byte letters stay whole; 101 keep 97 of them.
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += "é";
    EXPECT_EQ(MessageDisplay::getPreviewText(MessageType::text, hundred), hundred);
    std::string kept;
    for (int i = 0; i < 97; ++i) kept += "é";
    EXPECT_EQ(MessageDisplay::getPreviewText(MessageType::text, hundred + "é"), kept + "...");

    // A flag is one character of two code points and is never split.
    std::string flags;
    for (int i = 0; i < 101; ++i) flags += "🇨🇦";
    std::string keptFlags;
    for (int i = 0; i < 97; ++i) keptFlags += "🇨🇦";
    EXPECT_EQ(MessageDisplay::getPreviewText(MessageType::text, flags), keptFlags + "...");
}

TEST(MessageDisplay, OtherKinds) {
    const std::string longText(120, 'x');
    struct Case {
        MessageType type;
        std::string_view text;
        std::string_view preview;
    };
    const Case cases[] = {
        {MessageType::image, "ignored", "📷 Photo"},
        {MessageType::postable, "", "📄 Case/Article"},
        {MessageType::deleted, "was here", "This message was deleted"},
        {MessageType::ai, "answer", "🤖 AI Response"},
        {MessageType::notification, "Ana joined", "Ana joined"},
        {MessageType::notification, "", "Message"},
        {MessageType::unknown, "", "Message"},
        {MessageType::unknown, longText, longText},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageDisplay::getPreviewText(c.type, c.text), c.preview) << c.type;
}

}  // namespace
