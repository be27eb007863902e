// The surface controller and the conversation: the wire shapes read and
// written as the fixtures pin them, components checked against their
// schemas, updates held for a surface that comes later, and the user turns
// that carry a member's action or an error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/genui/a2ui_conversation.h"
#include "platform/genui/json_schema.h"
#include "platform/genui/surface_controller.h"

namespace platform::genui {
namespace {

Json fixture(const std::string& name) {
    const char* dir = std::getenv("QUORVANE_GENUI_FIXTURES");
    std::ifstream in(std::string(dir ? dir : ".") + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str());
}

Catalog testCatalog() {
    Catalog c{"test.catalog.v1", {}};
    c.items.push_back({"Note",
                       schema::object({{"title", schema::string("The title.")}, {"count", schema::integer()}},
                                      {"title"}, "A note."),
                       [](ComponentContext&) -> Gtk::Widget* { return nullptr; }});
    return c;
}

struct Recorder {
    std::vector<SurfaceEvent> events;
    void attach(SurfaceController& c) {
        c.setListener([this](const SurfaceEvent& e) { events.push_back(e); });
    }
    std::vector<SurfaceEvent::Kind> kinds() const {
        std::vector<SurfaceEvent::Kind> out;
        for (const auto& e : events) out.push_back(e.kind);
        return out;
    }
};

using K = SurfaceEvent::Kind;

TEST(A2uiWire, TheFourMessagesReadAndWriteTheirPinnedShapes) {
    for (const char* name : {"create_surface.json", "update_components.json", "update_data_model.json", "delete_surface.json"}) {
        SCOPED_TRACE(name);
        const Json wire = fixture(name);
        auto message = parseA2uiMessage(wire);
        ASSERT_TRUE(message);
        EXPECT_EQ(toJson(*message), wire);
    }
}

TEST(A2uiWire, AnythingElseIsNoMessage) {
    for (const char* text : {R"({"version":"v0.8","createSurface":{"surfaceId":"s","catalogId":"c"}})",
                             R"({"createSurface":{"surfaceId":"s","catalogId":"c"}})",
                             R"({"version":"v0.9","createSurface":{"surfaceId":"s"}})",
                             R"({"version":"v0.9","createSurface":"s"})",
                             R"({"version":"v0.9","updateComponents":{"surfaceId":"s","components":{}}})",
                             R"({"version":"v0.9","deleteSurface":{"surfaceId":""}})",
                             R"({"version":"v0.9","somethingElse":{}})", R"([1,2])"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseA2uiMessage(Json::parse(text)));
    }
}

TEST(SurfaceController, AppliesTheFourMessagesAndKeepsTheDataModelByPath) {
    SurfaceController c({testCatalog()});
    Recorder r;
    r.attach(c);
    for (const char* name : {"create_surface.json", "update_components.json", "update_data_model.json"})
        c.apply(*parseA2uiMessage(fixture(name)));
    const auto* s = c.surface("summary-1");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->components.at("root").value("title", ""), "Findings");
    EXPECT_EQ(s->data->read("root.selectedIds"), Json::array({"case-1"}));
    EXPECT_EQ(s->data->read("/root/selectedIds"), Json::array({"case-1"}));
    c.apply(*parseA2uiMessage(fixture("delete_surface.json")));
    EXPECT_FALSE(c.surface("summary-1"));
    EXPECT_EQ(r.kinds(), (std::vector<K>{K::surfaceAdded, K::componentsUpdated, K::componentsUpdated, K::surfaceRemoved}));
}

TEST(SurfaceController, ComponentsFailingTheirSchemaAreReportedAndStillKept) {
    SurfaceController c({testCatalog()});
    Recorder r;
    r.attach(c);
    c.apply(CreateSurface{"s", "test.catalog.v1"});
    struct Case {
        Json component;
        std::string path;
    };
    const std::vector<Case> cases{
        {Json{{"id", "root"}, {"component", "Note"}}, "/updateComponents/components/0"},
        {Json{{"id", "root"}, {"component", "Note"}, {"title", 3}}, "/updateComponents/components/0/title"},
        {Json{{"id", "root"}, {"component", "Note"}, {"title", "t"}, {"count", 1.5}}, "/updateComponents/components/0/count"},
        {Json{{"id", "root"}, {"component", "Note"}, {"title", "t"}, {"extra", true}}, "/updateComponents/components/0/extra"},
        {Json{{"component", "Note"}, {"title", "t"}}, "/updateComponents/components/0"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.component.dump());
        r.events.clear();
        c.apply(UpdateComponents{"s", {one.component}});
        ASSERT_EQ(r.kinds(), (std::vector<K>{K::error, K::componentsUpdated}));
        EXPECT_EQ(r.events[0].error->code, "VALIDATION_FAILED");
        EXPECT_EQ(r.events[0].error->path, one.path);
        EXPECT_EQ(r.events[0].error->surfaceId, "s");
    }
    r.events.clear();
    c.apply(UpdateComponents{"s", {Json{{"id", "root"}, {"component", "Note"}, {"title", "ok"}, {"count", 2.0}}}});
    EXPECT_EQ(r.kinds(), (std::vector<K>{K::componentsUpdated}));
}

TEST(SurfaceController, UpdatesBeforeTheSurfaceAreHeldForAMinute) {
    auto now = std::chrono::steady_clock::time_point{};
    SurfaceController c({testCatalog()}, [&] { return now; });
    Recorder r;
    r.attach(c);
    c.apply(UpdateComponents{"early", {Json{{"id", "root"}, {"component", "Note"}, {"title", "first"}}}});
    c.apply(UpdateComponents{"late", {Json{{"id", "root"}, {"component", "Note"}, {"title", "gone"}}}});
    EXPECT_TRUE(r.events.empty());
    now += std::chrono::seconds(59);
    c.apply(CreateSurface{"early", "test.catalog.v1"});
    ASSERT_TRUE(c.surface("early"));
    EXPECT_EQ(c.surface("early")->components.at("root").value("title", ""), "first");
    now += std::chrono::seconds(2);
    c.apply(CreateSurface{"late", "test.catalog.v1"});
    EXPECT_TRUE(c.surface("late")->components.empty());
}

TEST(SurfaceController, ASecondCreateUpdatesAndAnotherCatalogIsRefused) {
    SurfaceController c({testCatalog()});
    Recorder r;
    r.attach(c);
    c.apply(CreateSurface{"s", "test.catalog.v1"});
    c.apply(CreateSurface{"s", "test.catalog.v1"});
    c.apply(CreateSurface{"t", "someone.else.v1"});
    ASSERT_EQ(r.kinds(), (std::vector<K>{K::surfaceAdded, K::componentsUpdated, K::error}));
    EXPECT_EQ(r.events[2].error->code, "RUNTIME_ERROR");
    EXPECT_FALSE(c.surface("t"));
    // Deleted, then created again: a new surface.
    c.apply(DeleteSurface{"s"});
    c.apply(CreateSurface{"s", "test.catalog.v1"});
    EXPECT_EQ(r.events.back().kind, K::surfaceAdded);
}

TEST(A2uiConversation, ActionsAndErrorsGoBackAsTwiceEncodedInteractions) {
    SurfaceController c({testCatalog()});
    std::vector<UserMessage> sent;
    A2uiTransportAdapter adapter([&](const UserMessage& m) { sent.push_back(m); });
    A2uiConversation conversation(c, adapter, [] { return std::string("2025-03-04T10:11:12.345"); });
    std::vector<ConversationEvent::Kind> events;
    conversation.setListener([&](const ConversationEvent& e) { events.push_back(e.kind); });

    conversation.dispatchAction("s1", "note.regenerate", "root", Json{{"title", "T"}, {"body", "B"}});
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].parts.size(), 1u);
    EXPECT_EQ(sent[0].parts[0].kind, MessagePart::Kind::data);
    const Json outer = Json::parse(sent[0].parts[0].content);
    ASSERT_EQ(outer.size(), 1u);
    ASSERT_TRUE(outer["interaction"].is_string());
    const Json inner = Json::parse(outer["interaction"].get<std::string>());
    EXPECT_EQ(inner.dump(),
              R"({"version":"v0.9","action":{"surfaceId":"s1","name":"note.regenerate","sourceComponentId":"root",)"
              R"("timestamp":"2025-03-04T10:11:12.345","context":{"title":"T","body":"B"}}})");

    // A failing component reports once per surface, component and code.
    adapter.addChunk(R"({"version":"v0.9","createSurface":{"surfaceId":"s2","catalogId":"test.catalog.v1"}})");
    for (int i = 0; i < 3; ++i)
        adapter.addChunk(R"({"version":"v0.9","updateComponents":{"surfaceId":"s2","components":[{"id":"root","component":"Note"}]}})");
    ASSERT_EQ(sent.size(), 2u);
    const Json error = Json::parse(Json::parse(sent[1].parts[0].content)["interaction"].get<std::string>());
    EXPECT_EQ(error.dump(), R"({"version":"v0.9","error":{"code":"VALIDATION_FAILED","surfaceId":"s2",)"
                            R"("path":"/updateComponents/components/0","message":"The component's data lacks the required property title."}})");
    conversation.resetErrorTurns();
    adapter.addChunk(R"({"version":"v0.9","updateComponents":{"surfaceId":"s2","components":[{"id":"root","component":"Note"}]}})");
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_EQ(std::count(events.begin(), events.end(), ConversationEvent::Kind::error), 4);
}

}  // namespace
}  // namespace platform::genui
