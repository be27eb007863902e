// The surface view under the test display: an update that keeps a
// component's id and name keeps its view and what the member typed; a new
// name builds afresh; a name the catalog lacks shows a placeholder and is
// reported; a deleted surface shows nothing.
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "platform/genui/json_schema.h"
#include "platform/genui/surface_view.h"
#include "tests/platform/ui/ui_test_support.h"

namespace platform::genui {
namespace {

class SurfaceViewTest : public UiTest {
protected:
    SurfaceViewTest() {
        Catalog c{"test.catalog.v1", {}};
        c.items.push_back({"Field", schema::object({{"text", schema::string()}}), [](ComponentContext& ctx) -> Gtk::Widget* {
                               auto* e = Gtk::make_managed<Gtk::Entry>();
                               e->set_text(ctx.data.value("text", ""));
                               return e;
                           }});
        c.items.push_back({"Caption", schema::object({{"text", schema::string()}}), [](ComponentContext& ctx) -> Gtk::Widget* {
                               return Gtk::make_managed<Gtk::Label>(ctx.data.value("text", ""));
                           }});
        c.items.push_back({"Pair", schema::object({{"first", schema::string()}, {"second", schema::string()}}),
                           [](ComponentContext& ctx) -> Gtk::Widget* {
                               auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
                               box->pack_start(*ctx.buildChild(ctx.data.value("first", "")));
                               box->pack_start(*ctx.buildChild(ctx.data.value("second", "")));
                               return box;
                           }});
        controller = std::make_unique<SurfaceController>(std::vector<Catalog>{c});
        conversation = std::make_unique<A2uiConversation>(*controller, adapter, [] { return std::string(); });
        conversation->setListener([this](const ConversationEvent& e) {
            if (e.kind == ConversationEvent::Kind::error) errors.push_back(*e.error);
        });
        controller->apply(CreateSurface{"s", "test.catalog.v1"});
    }
    ~SurfaceViewTest() override {
        delete window;
        window = nullptr;
        pump();
    }
    void update(Json component) {
        controller->apply(UpdateComponents{"s", {std::move(component)}});
        if (view) view->refresh();
        pump();
    }
    SurfaceView& show() {
        view = Gtk::make_managed<SurfaceView>(*conversation, "s");
        content->pack_start(*view);
        window->show_all();
        pump();
        return *view;
    }

    std::vector<UserMessage> sent;
    A2uiTransportAdapter adapter{[this](const UserMessage& m) { sent.push_back(m); }};
    std::unique_ptr<SurfaceController> controller;
    std::unique_ptr<A2uiConversation> conversation;
    std::vector<SurfaceError> errors;
    SurfaceView* view = nullptr;
};

TEST_F(SurfaceViewTest, AnUpdateKeepingIdAndNameKeepsTheViewAndItsState) {
    update(Json{{"id", "root"}, {"component", "Field"}, {"text", "first"}});
    show();
    auto* entry = dynamic_cast<Gtk::Entry*>(view->componentView("root"));
    ASSERT_TRUE(entry);
    entry->set_text("typed by the member");
    update(Json{{"id", "root"}, {"component", "Field"}, {"text", "second"}});
    EXPECT_EQ(view->componentView("root"), entry);
    EXPECT_EQ(entry->get_text(), "typed by the member");
    EXPECT_EQ(view->builds(), 1u);

    update(Json{{"id", "root"}, {"component", "Caption"}, {"text", "now a caption"}});
    auto* label = dynamic_cast<Gtk::Label*>(view->componentView("root"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->get_text(), "now a caption");
    EXPECT_EQ(view->builds(), 2u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SurfaceViewTest, ChildrenKeepTheirViewsWhenTheirParentIsDrawnAgain) {
    update(Json{{"id", "a"}, {"component", "Field"}, {"text", "a"}});
    update(Json{{"id", "b"}, {"component", "Field"}, {"text", "b"}});
    update(Json{{"id", "root"}, {"component", "Pair"}, {"first", "a"}, {"second", "b"}});
    show();
    auto* a = dynamic_cast<Gtk::Entry*>(view->componentView("a"));
    ASSERT_TRUE(a);
    a->set_text("kept");
    update(Json{{"id", "root"}, {"component", "Pair"}, {"first", "b"}, {"second", "a"}});
    EXPECT_EQ(view->componentView("a"), a);
    EXPECT_EQ(a->get_text(), "kept");
    EXPECT_TRUE(a->get_mapped());
}

TEST_F(SurfaceViewTest, AnUnknownComponentShowsAPlaceholderAndIsReported) {
    update(Json{{"id", "root"}, {"component", "Hologram"}});
    show();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, "RUNTIME_ERROR");
    EXPECT_EQ(errors[0].componentName, "Hologram");
    EXPECT_EQ(view->componentView("root"), nullptr);
    EXPECT_FALSE(view->showsNothing());
    // Reported once as a turn, however often it is drawn.
    view->refresh();
    view->refresh();
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(SurfaceViewTest, ADeletedSurfaceOrOneWithoutARootShowsNothing) {
    update(Json{{"id", "other"}, {"component", "Caption"}, {"text", "x"}});
    show();
    EXPECT_TRUE(view->showsNothing());
    update(Json{{"id", "root"}, {"component", "Caption"}, {"text", "x"}});
    EXPECT_FALSE(view->showsNothing());
    controller->apply(DeleteSurface{"s"});
    view->refresh();
    EXPECT_TRUE(view->showsNothing());
}

}  // namespace
}  // namespace platform::genui
