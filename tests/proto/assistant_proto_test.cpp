// The assistant service's requests and events on the wire.
#include <gtest/gtest.h>

#include "tests/proto/wire_bytes.h"
#include "vorn/v1/assistant_service.pb.h"

namespace {

using namespace vorn::v1;

TEST(AssistantProto, LengthAndTemperatureAreSentOnlyWhenGiven) {
    StreamChatRequest r;
    auto* turn = r.add_messages();
    turn->set_role("user");
    turn->set_content("hi");
    auto none = wire::roundTrip(r);
    EXPECT_FALSE(none.has_max_tokens());
    EXPECT_FALSE(none.has_temperature());

    r.set_max_tokens(0);
    r.set_temperature(0.0);
    auto back = wire::roundTrip(r);
    EXPECT_TRUE(back.has_max_tokens());
    EXPECT_TRUE(back.has_temperature());
    EXPECT_EQ(back.messages(0).content(), "hi");

    StreamCaseChatRequest c;
    c.set_case_id("case1");
    c.set_temperature(0.7);
    auto cb = wire::roundTrip(c);
    EXPECT_FALSE(cb.has_max_tokens());
    EXPECT_DOUBLE_EQ(cb.temperature(), 0.7);
    EXPECT_FALSE(cb.a2ui_events());
}

TEST(AssistantProto, EveryEventMemberComesBack) {
    using E = AssistantEvent;
    std::vector<std::pair<E, E::EventCase>> cases;
    E e;
    e.mutable_token()->set_text("a");
    cases.push_back({e, E::kToken});
    e.mutable_thinking()->set_text("b");
    cases.push_back({e, E::kThinking});
    e.mutable_tool_proposal()->set_is_write(true);
    cases.push_back({e, E::kToolProposal});
    e.mutable_tool_plan()->set_plan_json("{}");
    cases.push_back({e, E::kToolPlan});
    e.mutable_tool_result()->set_tool("t");
    cases.push_back({e, E::kToolResult});
    e.mutable_a2ui()->set_message_json("{}");
    cases.push_back({e, E::kA2Ui});
    e.mutable_done()->set_session_id("s");
    cases.push_back({e, E::kDone});
    e.mutable_error()->set_code("not_found");
    cases.push_back({e, E::kError});
    e.mutable_meta()->set_tier("t1");
    cases.push_back({e, E::kMeta});
    for (const auto& [event, expected] : cases) {
        StreamChatResponse r;
        *r.mutable_event() = event;
        EXPECT_EQ(wire::roundTrip(r).event().event_case(), expected) << expected;
    }
}

TEST(AssistantProto, AnUnknownEventMemberReadsAsNoneSet) {
    bool ok = false;
    auto r = wire::decode<StreamCaseChatResponse>(wire::bytesField(1, wire::bytesField(10, "x")), &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(r.has_event());
    EXPECT_EQ(r.event().event_case(), AssistantEvent::EVENT_NOT_SET);
}

TEST(AssistantProto, ToolProposalFieldsSurvive) {
    ToolProposal p;
    p.set_tool("create_case");
    p.set_arguments_json(R"({"a":1})");
    p.set_preview_json("");
    p.set_summary("s");
    p.set_confirmation_token("tok");
    p.set_is_write(true);
    p.set_effect("adds a case");
    bool ok = false;
    auto back = wire::decode<ToolProposal>(p.SerializeAsString() + wire::unknownFields(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.arguments_json(), R"({"a":1})");
    EXPECT_EQ(back.confirmation_token(), "tok");
    EXPECT_TRUE(back.is_write());
    EXPECT_EQ(back.effect(), "adds a case");
}

}  // namespace
