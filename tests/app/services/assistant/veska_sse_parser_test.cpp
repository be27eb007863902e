// The answer stream's frames byte for byte, the reader's rules on the
// edge cases that matter, and the UTF-8 decoding of split chunks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/assistant/veska_sse_parser.h"
#include "platform/async/test_event_loop.h"
#include "vorn/v1/assistant_service.pb.h"

namespace quorvane {
namespace {

using Event = vorn::v1::AssistantEvent;
using Kind = VeskaStreamEvent::Kind;

Event token(const std::string& text) {
    Event e;
    e.mutable_token()->set_text(text);
    return e;
}

TEST(SseFrameTest, EveryKindByteForByte) {
    struct Case {
        const char* name;
        Event event;
        bool general;
        std::string frame;
    };
    std::vector<Case> cases;
    cases.push_back({"token", token("Hi \"Dana\"\n\xC3\xA9"), true, "data: {\"type\":\"token\",\"content\":\"Hi \\\"Dana\\\"\\n\xC3\xA9\"}\n\n"});
    {
        Event e;
        e.mutable_thinking()->set_text("hm");
        cases.push_back({"thinking", e, true, "event: thinking\ndata: {\"type\":\"thinking\",\"content\":\"hm\"}\n\n"});
    }
    {
        Event e;
        auto* p = e.mutable_tool_proposal();
        p->set_tool("share_case_to_space");
        p->set_arguments_json("{\"case_id\":\"c1\"}");
        p->set_preview_json("   ");
        p->set_summary("Share");
        p->set_confirmation_token("tok");
        p->set_is_write(true);
        cases.push_back({"proposal", e, true,
                         "event: tool_proposal\ndata: {\"type\":\"tool_proposal\",\"tool\":\"share_case_to_space\","
                         "\"arguments\":{\"case_id\":\"c1\"},\"preview\":{},\"summary\":\"Share\","
                         "\"confirmation_token\":\"tok\",\"is_write\":true}\n\n"});
        p->set_effect("Posts it");
        p->set_is_write(false);
        p->set_arguments_json("");
        cases.push_back({"proposal with effect", e, true,
                         "event: tool_proposal\ndata: {\"type\":\"tool_proposal\",\"tool\":\"share_case_to_space\","
                         "\"arguments\":{},\"preview\":{},\"summary\":\"Share\",\"confirmation_token\":\"tok\","
                         "\"is_write\":false,\"effect\":\"Posts it\"}\n\n"});
    }
    {
        Event e;
        e.mutable_tool_plan()->set_plan_json("{\"plan_id\":\"p1\",\"steps\":[]}");
        cases.push_back({"plan", e, true, "event: tool_plan\ndata: {\"plan_id\":\"p1\",\"steps\":[]}\n\n"});
        // Pretty-printed: written compactly so that it stays on one line.
        e.mutable_tool_plan()->set_plan_json("{\n  \"plan_id\": \"p1\",\r\n  \"steps\": []\n}");
        cases.push_back({"pretty plan", e, true, "event: tool_plan\ndata: {\"plan_id\":\"p1\",\"steps\":[]}\n\n"});
        e.mutable_tool_plan()->set_plan_json("{\n broken");
        cases.push_back({"broken pretty plan", e, true, "event: tool_plan\ndata: {}\n\n"});
    }
    {
        Event e;
        auto* r = e.mutable_tool_result();
        r->set_tool("list_my_cases");
        r->set_result_json("{\"cases\":[]}");
        r->set_summary("");
        cases.push_back({"result", e, true,
                         "event: tool_result\ndata: {\"type\":\"tool_result\",\"tool\":\"list_my_cases\","
                         "\"arguments\":{},\"result\":{\"cases\":[]},\"summary\":\"\"}\n\n"});
    }
    {
        Event e;
        e.mutable_meta()->set_label("Deep");
        cases.push_back({"meta", e, true, "event: meta\ndata: {\"tier\":\"\",\"effort\":\"\",\"label\":\"Deep\"}\n\n"});
    }
    {
        Event e;
        e.mutable_done()->set_session_id("s1");
        cases.push_back({"done general", e, true, "data: {\"type\":\"done\",\"sessionId\":\"s1\"}\n\n"});
        cases.push_back({"done case", e, false, "data: {\"type\":\"done\"}\n\n"});
        e.mutable_done()->set_session_id("");
        cases.push_back({"done general without session", e, true, "data: {\"type\":\"done\",\"sessionId\":null}\n\n"});
    }
    {
        Event e;
        e.mutable_error()->set_code("anything");
        cases.push_back({"error", e, true, "data: {\"type\":\"error\",\"message\":\"stream interrupted\"}\n\n"});
        e.mutable_error()->set_code("");
        cases.push_back({"error without code", e, false, std::string(kVeskaErrorFrame)});
    }
    {
        Event e;
        e.mutable_a2ui()->set_message_json("{}");
        cases.push_back({"a2ui", e, true, ""});
        cases.push_back({"nothing set", Event(), true, ""});
    }
    for (const auto& c : cases) EXPECT_EQ(sseFrame(c.event, c.general), c.frame) << c.name;
}

TEST(SseFrameTest, EveryFrameReadsBackAsItsEvent) {
    Event proposal;
    proposal.mutable_tool_proposal()->set_tool("t");
    proposal.mutable_tool_proposal()->set_arguments_json("{\n \"a\": 1\n}");
    VeskaSseParser parser;
    auto events = parser.addChunk(sseFrame(proposal, true));
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0]->kind(), Kind::toolProposal);
    EXPECT_EQ(static_cast<const VeskaToolProposalEvent&>(*events[0]).proposal.arguments, (nlohmann::ordered_json{{"a", 1}}));
}

std::vector<VeskaStreamEventPtr> readAll(const std::string& text) {
    VeskaSseParser parser;
    return parser.addChunk(text);
}

TEST(VeskaSseParserTest, ReaderRules) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Kind> kinds;
    };
    const std::vector<Case> cases{
        {"crlf", "data: {\"type\":\"token\",\"content\":\"a\"}\r\n\r\n", {Kind::token}},
        {"name wins over type", "event: thinking\ndata: {\"type\":\"token\",\"content\":\"a\"}\n\n", {Kind::thinking}},
        {"name forgotten at an empty line", "event: tool_plan\n\ndata: {\"plan_id\":\"p\"}\n\n", {}},
        {"empty data keeps the name", "event: tool_plan\ndata:\ndata: {\"plan_id\":\"p\"}\n\n", {Kind::toolPlan}},
        {"second data line by type alone", "event: tool_plan\ndata: {\"plan_id\":\"p\"}\ndata: {\"plan_id\":\"q\"}\n\n",
         {Kind::toolPlan}},
        {"no space after the colon", "data:{\"type\":\"done\"}\n", {Kind::done}},
        {"meta all empty", "event: meta\ndata: {\"tier\":\"\",\"effort\":3,\"label\":null}\n", {}},
        {"meta label only", "event: meta\ndata: {\"label\":\"Deep\"}\n", {Kind::meta}},
        {"empty token", "data: {\"type\":\"token\",\"content\":\"\"}\n", {}},
        {"done with session", "data: {\"type\":\"done\",\"sessionId\":\"s\"}\n", {Kind::done}},
        {"comment between name and data", "event: thinking\n: keep-alive\ndata: {\"content\":\"x\"}\n", {Kind::thinking}},
        {"id and retry lines ignored", "event: thinking\nid: 3\nretry: 10\ndata: {\"content\":\"x\"}\n", {Kind::thinking}},
        {"token named as done has no effect", "event: done\ndata: {\"type\":\"token\",\"content\":\"x\"}\n", {Kind::token}},
        {"not an object", "data: [1]\ndata: nope\ndata: {\"type\":\"error\"}\n", {Kind::error}},
        {"tail without a line feed", "data: {\"type\":\"done\"}", {}},
        {"proposal without tool", "event: tool_proposal\ndata: {\"arguments\":{}}\n", {}},
        {"unknown type", "data: {\"type\":\"ping\"}\n", {}},
        {"a repeated key counts its last value", "data: {\"type\":\"thinking\",\"type\":\"token\",\"content\":\"a\"}\n",
         {Kind::token}},
        {"a last value that is no text", "data: {\"type\":\"token\",\"content\":\"a\",\"content\":5}\n", {}},
        {"content that is an object", "data: {\"type\":\"token\",\"content\":{\"text\":\"a\"}}\n", {}},
        {"a type inside another field", "data: {\"data\":{\"type\":\"done\"},\"list\":[{\"type\":\"error\"}]}\n", {}},
        {"text after the object", "data: {\"type\":\"done\"} x\n", {}},
    };
    for (const auto& c : cases) {
        std::vector<Kind> kinds;
        for (const auto& e : readAll(c.text)) kinds.push_back(e->kind());
        EXPECT_EQ(kinds, c.kinds) << c.name;
    }
    EXPECT_EQ(VeskaDoneEvent::instance(), readAll("data: {\"type\":\"done\"}\n")[0]);
    // Escapes in the text are read.
    const auto escaped = readAll("data: {\"content\":\"caf\\u00e9 \\\"ok\\\"\",\"type\":\"token\"}\n");
    ASSERT_EQ(escaped.size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<const VeskaTokenEvent>(escaped[0])->text, "caf\u00e9 \"ok\"");
}

TEST(VeskaSseParserTest, AFrameSplitAtEveryByteGivesOneEventOnceComplete) {
    // "é" and "ü" are two bytes each, "🦷" four: a split may fall inside them.
    const std::string frame = "event: thinking\ndata: {\"type\":\"thinking\",\"content\":\"\xC3\xA9 \xF0\x9F\xA6\xB7 \xC3\xBC\"}\n\n";
    for (std::size_t cut = 0; cut <= frame.size(); ++cut) {
        Utf8ChunkDecoder decoder;
        VeskaSseParser parser;
        std::vector<VeskaStreamEventPtr> events;
        for (const auto& piece : {frame.substr(0, cut), frame.substr(cut)}) {
            auto got = parser.addChunk(decoder.add(piece));
            events.insert(events.end(), got.begin(), got.end());
        }
        ASSERT_EQ(events.size(), 1u) << "cut at " << cut;
        EXPECT_EQ(static_cast<const VeskaThinkingEvent&>(*events[0]).text, "\xC3\xA9 \xF0\x9F\xA6\xB7 \xC3\xBC") << cut;
    }
    // One byte at a time.
    Utf8ChunkDecoder decoder;
    VeskaSseParser parser;
    std::size_t count = 0;
    for (char c : frame) count += parser.addChunk(decoder.add(std::string(1, c))).size();
    EXPECT_EQ(count, 1u);
}

TEST(Utf8ChunkDecoderTest, MalformedBytesBecomeReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    for (const auto& c : std::vector<Case>{{"a\xFF" "b", "a" + fffd + "b"},
                                           {"\xC3" "a", fffd + "a"},
                                           {"\xE0\x80\x80", fffd + fffd + fffd},
                                           {"\xED\xA0\x80", fffd + fffd + fffd},
                                           {"\xF0\x9F\xA6", ""}}) {
        Utf8ChunkDecoder decoder;
        EXPECT_EQ(decoder.add(c.bytes), c.text);
    }
    Utf8ChunkDecoder cut;
    EXPECT_EQ(cut.add("x\xF0\x9F"), "x");
    EXPECT_EQ(cut.finish(), fffd);
}

TEST(DecodeSseBytesTest, JoinsSplitCharactersAndEndsWithAReplacementForACutOne) {
    platform::TestEventLoop loop;
    platform::StreamController<std::string> bytes(platform::StreamController<std::string>::Kind::single);
    std::string text;
    bool done = false;
    auto sub = decodeSseBytes(bytes.stream()).listen([&](const std::string& t) { text += t; }, nullptr,
                                                     [&] { done = true; });
    bytes.add("\xC3");
    bytes.add("\xA9!\xE2\x82");
    bytes.close();
    loop.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(text, "\xC3\xA9!\xEF\xBF\xBD");
}

TEST(DecodeSseBytesTest, CancellingTheTextCancelsTheBytes) {
    platform::TestEventLoop loop;
    platform::StreamController<std::string> bytes(platform::StreamController<std::string>::Kind::single);
    bool cancelled = false;
    bytes.setOnCancel([&] { cancelled = true; });
    auto sub = decodeSseBytes(bytes.stream()).listen([](const std::string&) {});
    loop.runUntilIdle();
    sub.cancel();
    EXPECT_TRUE(cancelled);
}

}  // namespace
}  // namespace quorvane
