#include <gtest/gtest.h>

#include "platform/async/test_event_loop.h"
#include "platform/router/typed_route.h"

using namespace platform;

TEST(TypedRouteConversionTest, BoolIsStrict) {
    EXPECT_TRUE(convertBool("true"));
    EXPECT_FALSE(convertBool("false"));
    for (const char* bad : {"yes", "True", "1", "", " true"}) {
        try {
            convertBool(bad);
            ADD_FAILURE() << bad;
        } catch (const QueryConversionError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Cannot convert \"") + bad + "\" into a bool.");
        }
    }
}

TEST(TypedRouteConversionTest, IntAcceptsSignsDecimalsAndHex) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"7", 7},          {" 42 ", 42},       {"-3", -3},       {"+5", 5},
        {"0x1F", 31},      {"-0x10", -16},     {"0xff", 255},    {"007", 7},
        {"abc", {}},       {"", {}},           {"  ", {}},       {"4.5", {}},
        {"0x", {}},        {"1e3", {}},        {"- 1", {}},      {"0xg", {}},
        {"9223372036854775807", INT64_MAX},    {"9223372036854775808", {}},
        {"-9223372036854775808", INT64_MIN},   {"\t12\n", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(convertInt(c.text), c.value) << c.text;
}

TEST(TypedRouteConversionTest, LocationBuilderEncodesSegmentsAndSkipsAbsentValues) {
    EXPECT_EQ(LocationBuilder().path("/case").segment("a/b").query("show-feedback", std::optional<bool>(true)).build(),
              "/case/a%2Fb?show-feedback=true");
    EXPECT_EQ(LocationBuilder()
                  .path("/case")
                  .segment("1")
                  .query("scroll-to-comments", std::optional<bool>())
                  .query("show-feedback", std::optional<bool>())
                  .build(),
              "/case/1");
    EXPECT_EQ(LocationBuilder()
                  .path("/account/settings")
                  .query("initial-tab-index", std::optional<std::int64_t>(3))
                  .query("space-id", std::optional<std::string>("s 1"))
                  .build(),
              "/account/settings?initial-tab-index=3&space-id=s%201");
    EXPECT_EQ(LocationBuilder().build(), "/");
}

namespace {

struct ItemRoute : TypedRoute {
    std::string id;
    std::optional<bool> flag;
    static ItemRoute fromState(const RouterState& s) {
        ItemRoute r;
        r.id = pathParam(s, "id");
        r.flag = queryBool(s, "flag");
        return r;
    }
    std::string location() const override { return LocationBuilder().path("/item").segment(id).query("flag", flag).build(); }
    Gtk::Widget* build(RouteContext&, const RouterState&) const { return nullptr; }
    Future<std::optional<std::string>> redirect(RouteContext&, const RouterState&) const {
        return id == "old" ? redirectTo("/item/new") : noRedirect();
    }
};

}  // namespace

TEST(TypedRouteTest, DeclaredRecordNavigatesRedirectsAndRefusesBadValues) {
    TestEventLoop loop;
    auto r = Router::create(RouterConfig{.routes = {
        GoRoute{.path = "/", .routes = {typedGoRoute<ItemRoute>("item/:id", "item")}},
    }});
    ItemRoute route;
    route.id = "x/y";
    route.flag = false;
    EXPECT_EQ(route.location(), "/item/x%2Fy?flag=false");
    route.go(*r);
    loop.runUntilIdle();
    EXPECT_EQ(r->top()->state.pathParameters.at("id"), "x/y");
    EXPECT_EQ(ItemRoute::fromState(r->top()->state).flag, false);

    r->go("/item/old");
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/item/new");

    r->go("/item/1?flag=yes");
    loop.runUntilIdle();
    EXPECT_EQ(r->top()->route, nullptr);
    EXPECT_EQ(r->top()->state.error, "Cannot convert \"yes\" into a bool.");
}
