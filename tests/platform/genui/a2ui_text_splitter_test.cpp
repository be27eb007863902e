// The answer text split into A2UI messages and text: every form the server
// writes gives the same result however the text is cut into pieces, held
// text comes out at the end of the answer, and the markers and the white
// space after a message never reach the member.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/genui/a2ui_text_splitter.h"

namespace platform::genui {
namespace {

using Json = nlohmann::ordered_json;

const std::string kMessage = R"({"version":"v0.9","createSurface":{"surfaceId":"s1","catalogId":"c.v1"}})";
const std::string kUpdate =
    R"({"version":"v0.9","updateComponents":{"surfaceId":"s1","components":[{"id":"root","component":"Note","body":"a } and a \" and { here"}]}})";

// Consecutive text pieces joined, each message as "<json>".
std::vector<std::string> outline(const std::vector<A2uiTextSplitter::Piece>& pieces) {
    std::vector<std::string> out;
    bool lastText = false;
    for (const auto& p : pieces) {
        if (p.message) {
            out.push_back("<" + p.message->dump() + ">");
            lastText = false;
        } else if (lastText) {
            out.back() += p.text;
        } else {
            out.push_back(p.text);
            lastText = true;
        }
    }
    return out;
}

std::vector<A2uiTextSplitter::Piece> feed(const std::vector<std::string>& chunks, bool finish) {
    A2uiTextSplitter splitter;
    std::vector<A2uiTextSplitter::Piece> all;
    for (const auto& c : chunks)
        for (auto& p : splitter.add(c)) all.push_back(std::move(p));
    if (finish)
        for (auto& p : splitter.finish()) all.push_back(std::move(p));
    return all;
}

std::string msg(const std::string& text) { return "<" + Json::parse(text).dump() + ">"; }

struct Form {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
};

std::vector<Form> forms() {
    return {
        {"json fence", "Here it is:\n```json\n" + kMessage + "\n```\n\nDone.", {"Here it is:\n", msg(kMessage), "Done."}},
        {"bare fence", "```\n" + kMessage + "\n```", {msg(kMessage)}},
        {"fence with a list", "A\n```json\n[" + kMessage + "," + kUpdate + "]\n```\nB", {"A\n", msg(kMessage), msg(kUpdate), "B"}},
        {"bare objects", "Summary: " + kMessage + "\n" + kUpdate + "  \nafter", {"Summary: ", msg(kMessage), msg(kUpdate), "after"}},
        {"markers", "Look <a2ui_message>" + kMessage + "</a2ui_message> now", {"Look ", msg(kMessage), " now"}},
        {"braces in strings", kUpdate, {msg(kUpdate)}},
        {"braces that are not JSON", "Use {x} and {y: 1} here", {"Use {x} and {y: 1} here"}},
        {"a code block", "Try:\n```\nlength = r - 1 mm\n```\nok", {"Try:\n```\nlength = r - 1 mm\n```\nok"}},
        {"a number in a fence", "```\n42\n```", {"```\n42\n```"}},
        {"non-ASCII text", "Zahn 36 \xc3\xbc\xe2\x80\x94 fine " + kMessage, {"Zahn 36 \xc3\xbc\xe2\x80\x94 fine ", msg(kMessage)}},
        {"a lone backtick", "a `b` c", {"a `b` c"}},
        {"a less-than sign", "x < y " + kMessage, {"x < y ", msg(kMessage)}},
    };
}

TEST(A2uiTextSplitter, EveryFormGivesTheSameResultCutAtEveryByte) {
    for (const auto& form : forms()) {
        SCOPED_TRACE(form.name);
        EXPECT_EQ(outline(feed({form.text}, true)), form.expected);
        for (std::size_t cut = 1; cut < form.text.size(); ++cut) {
            SCOPED_TRACE(cut);
            ASSERT_EQ(outline(feed({form.text.substr(0, cut), form.text.substr(cut)}, true)), form.expected);
        }
        std::vector<std::string> bytes;
        for (char c : form.text) bytes.emplace_back(1, c);
        EXPECT_EQ(outline(feed(bytes, true)), form.expected);
    }
}

TEST(A2uiTextSplitter, NoPassedPieceEndsInsideACharacterOrAMarker) {
    const std::string text = "Zahn \xc3\xbc <a2ui_message>" + kMessage + "</a2ui_message> \xe2\x80\x94";
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
        A2uiTextSplitter splitter;
        for (const auto& chunk : {text.substr(0, cut), text.substr(cut)})
            for (const auto& p : splitter.add(chunk)) {
                if (p.message) continue;
                EXPECT_EQ(p.text.find("a2ui"), std::string::npos) << cut;
                const auto last = static_cast<unsigned char>(p.text.back());
                EXPECT_TRUE(last < 0x80 || (last & 0xC0) == 0x80) << cut;
            }
    }
}

TEST(A2uiTextSplitter, TextWithoutCandidatesPassesAtOnce) {
    A2uiTextSplitter splitter;
    EXPECT_EQ(outline(splitter.add("The crown ")), (std::vector<std::string>{"The crown "}));
    EXPECT_EQ(outline(splitter.add("margin")), (std::vector<std::string>{"margin"}));
    EXPECT_EQ(splitter.held(), 0u);
}

TEST(A2uiTextSplitter, AnUnmatchedBraceOrFenceIsReleasedAtTheEndOfTheAnswer) {
    for (const std::string opener : {"{", "```json\n{"}) {
        SCOPED_TRACE(opener);
        A2uiTextSplitter splitter;
        EXPECT_TRUE(splitter.add("Before " + opener + " never closed").size() == 1);
        EXPECT_GT(splitter.held(), 0u);
        EXPECT_EQ(outline(splitter.finish()), (std::vector<std::string>{opener + " never closed"}));
        // The next answer starts empty: its text and messages come through.
        EXPECT_EQ(outline(splitter.add("Next " + kMessage)), (std::vector<std::string>{"Next ", msg(kMessage)}));
    }
}

TEST(A2uiTextSplitter, WhiteSpaceAfterAMessageIsNotPassedOnEvenInLaterPieces) {
    A2uiTextSplitter splitter;
    auto first = splitter.add(kMessage + "\n");
    auto second = splitter.add("  \n");
    auto third = splitter.add("\nText");
    EXPECT_EQ(outline(first), (std::vector<std::string>{msg(kMessage)}));
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(outline(third), (std::vector<std::string>{"Text"}));
}

TEST(A2uiTextSplitter, AnswersWithoutMessagesKeepTheirMarkdown) {
    const std::string answer = "## Root canal\n\n| Step | Aim |\n|---|---|\n\n```\nWL = r - 1 mm\n```\n\nSee it.";
    EXPECT_EQ(outline(feed({answer}, true)), (std::vector<std::string>{answer}));
}

}  // namespace
}  // namespace platform::genui
