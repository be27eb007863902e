// The post tiles in a window under Xvfb: a narrow tile's padding and title,
// a short tile whose photo fills what is left above the actions, the
// accessible names of the photo, its badge and the actions, the link a
// share copies by kind, and a text post's tile.
#include <gtest/gtest.h>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/models/cases/case_model.h"
#include "app/models/postable/article_model.h"
#include "app/models/user/member_list.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/views/shared/tiles/tile_shadow.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/share_link.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/image/image_fixtures.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

class TileMembers final : public AllUsersController {
public:
    platform::Future<MemberList> build() override { return platform::makeReadyFuture(MemberList(std::vector<UserModel>{})); }
};
class TileRelationships final : public UserRelationshipsController {
public:
    platform::Future<std::monostate> build() override { return platform::makeReadyFuture(std::monostate{}); }
};
class TileLazyUsers final : public LazyUsersController {
public:
    UserMap build() override { return {}; }
};
class RecordingSharer final : public LinkSharer {
public:
    std::vector<std::string> links;
    platform::Future<void> share(Gtk::Widget&, const std::string& link, const platform::ShareOrigin&) override {
        links.push_back(link);
        return platform::makeReadyFuture();
    }
};

PhotoModel tilePhoto(const std::string& id, std::optional<std::string> caption) {
    PhotoModel p;
    p.id = id;
    p.body = quorvane::testing::splitJpeg(64, 48);
    p.caption = std::move(caption);
    return p;
}

PostablePtr tileCase(const std::string& title, int photos, std::vector<std::string> likers) {
    std::vector<FollowModel> likes;
    for (const auto& l : likers) likes.push_back(FollowModel{"f-" + l, l, "c1", FollowKind::unknown});
    CaseModel c = CaseModel::fromJson(Json{{"id", "c1"}, {"ownerId", "u2"}, {"title", title}, {"published", true},
                                           {"description", "  Pain on biting for two weeks.  "},
                                           {"primaryCdtCode", "D3330"}});
    std::vector<PhotoModel> list;
    for (int i = 0; i < photos; ++i) list.push_back(tilePhoto("p" + std::to_string(i), i == 0 ? std::optional<std::string>("Preop") : std::nullopt));
    CaseModel::Changes changes;
    changes.photos = list;
    changes.likes = likes;
    changes.isCaseDetailsFetched = true;
    return std::make_shared<CaseModel>(c.copyWith(std::move(changes)));
}

class PostableTileUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }
    platform::TestEventLoop loop;
    std::shared_ptr<RecordingSharer> sharer = std::make_shared<RecordingSharer>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;

    void SetUp() override {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<TileMembers>(); }));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>("me")));
        o.overrides.push_back(lazyUsersProvider.overrideWith([] { return std::make_shared<TileLazyUsers>(); }));
        o.overrides.push_back(
            userRelationshipsControllerProvider.overrideWith([] { return std::make_shared<TileRelationships>(); }));
        o.overrides.push_back(linkSharerProvider.overrideWithValue(std::static_pointer_cast<LinkSharer>(sharer)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
        container.reset();
        loop.runUntilIdle();
    }
    void show(Gtk::Widget& tile, int width, int height) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        window->add(tile);
        platform::ProviderScope::attach(tile, *container);
        window->show_all();
        viewtest::paintFrames(*window, loop, 2);
        viewtest::settle(loop);
    }
    Gtk::Widget* find(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    // A pointer event delivered straight to the tile's input window.
    static void sendPointer(Gtk::Button& tile, GdkEventType type, guint32 time) {
        GdkWindow* input = gtk_button_get_event_window(tile.gobj());
        ASSERT_NE(input, nullptr);
        GdkEvent* e = gdk_event_new(type);
        if (type == GDK_MOTION_NOTIFY) {
            e->motion.window = GDK_WINDOW(g_object_ref(input));
            e->motion.time = time;
            e->motion.x = e->motion.y = 40;
        } else if (type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE) {
            e->button.window = GDK_WINDOW(g_object_ref(input));
            e->button.time = time;
            e->button.button = 1;
            e->button.x = e->button.y = 40;
        } else {
            e->crossing.window = GDK_WINDOW(g_object_ref(input));
            e->crossing.time = time;
            e->crossing.mode = GDK_CROSSING_NORMAL;
            e->crossing.detail = GDK_NOTIFY_NONLINEAR;
            e->crossing.x = e->crossing.y = 40;
        }
        gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_widget_event(GTK_WIDGET(tile.gobj()), e);
        gdk_event_free(e);
    }
    // The display's real pointer may rest where a window opened (another
    // program on this display leaves it anywhere), and a window mapped under
    // it is entered for real: the button is given the pointer's leaving.
    static void rest(Gtk::Button& button) {
        sendPointer(button, GDK_LEAVE_NOTIFY, 1000);
        button.unset_state_flags(Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_FOCUSED | Gtk::STATE_FLAG_ACTIVE);
    }
    // The theme's transitions off while pixels are compared, so a look that
    // changed just before is reached at once rather than through its fade.
    struct AnimationsOff {
        GtkSettings* settings = gtk_settings_get_default();
        gboolean animations = TRUE;
        AnimationsOff() {
            g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
            g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
        }
        ~AnimationsOff() { g_object_set(settings, "gtk-enable-animations", animations, nullptr); }
        AnimationsOff(const AnimationsOff&) = delete;
        AnimationsOff& operator=(const AnimationsOff&) = delete;
    };
};

TEST_F(PostableTileUiTest, ANarrowTilePadsFourteenAndHoldsItsTitleToFourLines) {
    PostableTile::Options o;
    auto* tile = Gtk::make_managed<PostableTile>(tileCase(std::string(400, 'w'), 1, {}), "me", o);
    show(*tile, 340, 700);
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return tile->narrow(); })) << tile->get_allocated_width();
    EXPECT_EQ(tile->sidePadding(), 14);
    EXPECT_EQ(tile->titleLabel()->get_lines(), 4);
    EXPECT_EQ(tile->titleLabel()->get_margin_start(), 14);
    EXPECT_TRUE(tile->titleLabel()->get_layout()->is_ellipsized());
    viewtest::screenshotIfAsked(*window, "postable-tile-narrow");
}

// The title asks for little width of its own: a tile is as narrow with a
// long title as with a short one, and its rows, not its title, set how
// narrow that is.
TEST_F(PostableTileUiTest, ATilesTitleDoesNotWidenItsNarrowest) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    std::vector<PostableTile*> tiles;
    for (const std::string& title : {std::string("W"), std::string(400, 'w'), std::string("Crown on an upper molar")}) {
        auto* tile = Gtk::make_managed<PostableTile>(tileCase(title, 1, {}), "me");
        box->pack_start(*tile, Gtk::PACK_SHRINK);
        tiles.push_back(tile);
    }
    show(*box, 520, 900);
    std::vector<int> least;
    for (PostableTile* tile : tiles) {
        int min = 0, nat = 0;
        tile->get_preferred_width(min, nat);
        least.push_back(min);
    }
    EXPECT_EQ(least[0], least[1]);
    EXPECT_EQ(least[0], least[2]);
    EXPECT_LT(least[0], 260);
    int title = 0, nat = 0;
    tiles[1]->titleLabel()->get_preferred_width(title, nat);
    EXPECT_LT(title + 2 * tiles[1]->sidePadding(), least[1]) << "the title is not what the tile's minimum waits on";
}

TEST_F(PostableTileUiTest, AShortTileLetsItsPhotoFillWhatIsLeftAboveTheActions) {
    PostableTile::Options o;
    o.availableHeight = 300;
    auto* tile = Gtk::make_managed<PostableTile>(tileCase("Molar", 3, {}), "me", o);
    show(*tile, 400, 300);
    EXPECT_TRUE(tile->filling());
    Gtk::Widget* photo = tile->photoFrame();
    ASSERT_NE(photo, nullptr);
    Gtk::Widget* actions = find("postable-actions");
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return tile->get_allocated_height() <= 300; }));
    int px = 0;
    int py = 0;
    int ax = 0;
    int ay = 0;
    photo->translate_coordinates(*tile, 0, 0, px, py);
    actions->translate_coordinates(*tile, 0, 0, ax, ay);
    EXPECT_GT(photo->get_allocated_height(), 60) << "the photo takes the remaining height";
    EXPECT_LE(py + photo->get_allocated_height(), ay + 12) << "and stays above the actions";
    EXPECT_LE(ay + actions->get_allocated_height(), tile->get_allocated_height());
    viewtest::screenshotIfAsked(*window, "postable-tile-short");
}

TEST_F(PostableTileUiTest, ThePhotoItsBadgeAndTheActionsAreNamed) {
    PostableTile::Options o;
    int likes = 0;
    o.onLike = [&] { ++likes; };
    o.commentCount = 3;
    auto* tile = Gtk::make_managed<PostableTile>(tileCase("Molar", 5, {"me", "u3"}), "me", o);
    show(*tile, 520, 800);
    Gtk::Widget* frame = find("postable_image_p0");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*frame).name, "Case photo, Preop");
    auto* badge = dynamic_cast<Gtk::Label*>(find("postable-photo-count"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->get_text(), "1 / 5");
    EXPECT_EQ(uitest::accessibleOf(*badge).name, "5 photos");
    auto* like = dynamic_cast<Gtk::Button*>(find("postable-like"));
    ASSERT_NE(like, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*like).name, "Liked, 2 likes");
    EXPECT_TRUE(uitest::accessibleOf(*like).selected);
    like->clicked();
    EXPECT_EQ(likes, 1);
    auto* comment = dynamic_cast<Gtk::Button*>(find("postable-comment"));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*comment).name, "Comment, 3 comments");
    EXPECT_FALSE(uitest::accessibleOf(*comment).enabled) << "inactive without an action";
    auto* share = dynamic_cast<Gtk::Button*>(find("postable-share"));
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*share).name, "Share");
    for (Gtk::Button* b : {like, share}) EXPECT_TRUE(b->get_can_focus());
    auto* story = dynamic_cast<Gtk::Label*>(find("postable-case-story"));
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->get_text(), "Pain on biting for two weeks.");
    EXPECT_NE(find("postable-case-code"), nullptr);
    viewtest::shotLightAndDark(*window, loop, "postable-tile-case");
}

TEST_F(PostableTileUiTest, OnePhotoHasNoBadgeAndACaseShareCopiesItsCaseLink) {
    auto* tile = Gtk::make_managed<PostableTile>(tileCase("Molar", 1, {}), "me");
    show(*tile, 520, 800);
    EXPECT_EQ(find("postable-photo-count"), nullptr);
    auto* like = dynamic_cast<Gtk::Button*>(find("postable-like"));
    EXPECT_EQ(uitest::accessibleOf(*like).name, "Like");
    auto sharing = tile->share();
    viewtest::settle(loop);
    ASSERT_EQ(sharer->links.size(), 1u);
    EXPECT_EQ(sharer->links[0], Endpoints::appBaseUrl() + "/case/c1");
}

TEST_F(PostableTileUiTest, AnArticleShowsItsMarkdownTextAndSharesItsArticleLink) {
    ArticleModel a = ArticleModel::fromJson(Json{{"id", "a1"}, {"ownerId", "u2"}, {"title", "Isolation"},
                                                 {"description", "# Rubber dam\n\nAlways isolate.\n\n- tight\n- list"}});
    auto* tile = Gtk::make_managed<PostableTile>(std::make_shared<ArticleModel>(a), "me");
    show(*tile, 520, 600);
    auto* text = dynamic_cast<Gtk::Label*>(find("postable-tile-description"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_text(), "Rubber dam\nAlways isolate.");
    auto sharing = tile->share();
    viewtest::settle(loop);
    ASSERT_EQ(sharer->links.size(), 1u);
    EXPECT_EQ(sharer->links[0], Endpoints::appBaseUrl() + "/article/a1");
}

PostablePtr tileArticle(const std::string& id, const std::string& title, const std::string& description) {
    return std::make_shared<ArticleModel>(ArticleModel::fromJson(
        Json{{"id", id}, {"ownerId", "u3"}, {"title", title}, {"description", description}}));
}

// A kept tile shown for the next post: what it shows is that post's alone,
// in the same tile.
TEST_F(PostableTileUiTest, AKeptTileShownForAnotherPostShowsThatPostsPartsOnly) {
    struct Step {
        PostablePtr post;
        std::string title;
        std::vector<std::string> present;
        std::vector<std::string> absent;
        std::string likeName;
        std::string badge;  // empty: none
        std::string likeCount;  // the number beside the like icon; empty: none
    };
    const std::vector<Step> steps = {
        {tileCase("Molar", 5, {"me", "u3"}), "Molar",
         {"postable_image_p0", "postable-case-story", "postable-case-meta", "postable-actions"},
         {"postable-tile-description"}, "Liked, 2 likes", "1 / 5", "2"},
        {tileArticle("a1", "Isolation", "# Rubber dam\n\nAlways isolate."), "Isolation",
         {"postable-tile-description", "postable-actions"},
         {"postable_image_p0", "postable-case-story", "postable-case-meta", "postable-photo-count"}, "Like", "", ""},
        {tileCase("Premolar", 1, {}), "Premolar", {"postable_image_p0", "postable-case-story"},
         {"postable-tile-description", "postable-photo-count"}, "Like", "", ""},
        {tileCase("Canine", 3, {"u3"}), "Canine", {"postable_image_p0"}, {"postable-tile-description"},
         "Like, 1 like", "1 / 3", "1"},
    };
    auto* tile = Gtk::make_managed<PostableTile>(steps[0].post, "me");
    show(*tile, 520, 900);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.title);
        if (i > 0) tile->rebind(step.post, "me", {});
        viewtest::paintFrames(*window, loop, 2);
        EXPECT_EQ(tile->get_name(), "postable-tile-" + step.post->id());
        EXPECT_NE(std::string(tile->titleLabel()->get_text()).find(step.title), std::string::npos);
        EXPECT_EQ(uitest::accessibleOf(*tile).name, step.title);
        for (const auto& name : step.present) EXPECT_NE(find(name), nullptr) << name;
        for (const auto& name : step.absent) EXPECT_EQ(find(name), nullptr) << name;
        EXPECT_EQ(viewtest::findAll(window.get(), "postable-actions").size(), 1u) << "one action row";
        auto* like = dynamic_cast<Gtk::Button*>(find("postable-like"));
        ASSERT_NE(like, nullptr);
        EXPECT_EQ(uitest::accessibleOf(*like).name, step.likeName);
        std::string count;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_visible()) count += l->get_text();
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(like);
        EXPECT_EQ(count, step.likeCount);
        auto* badge = dynamic_cast<Gtk::Label*>(find("postable-photo-count"));
        if (step.badge.empty()) {
            EXPECT_EQ(badge, nullptr);
        } else {
            ASSERT_NE(badge, nullptr);
            EXPECT_EQ(badge->get_text(), step.badge);
        }
    }
}

TEST_F(PostableTileUiTest, ANewVersionOfTheSamePostKeepsItsDecodedPhotoAndTakesTheNewActions) {
    auto* tile = Gtk::make_managed<PostableTile>(tileCase("Molar", 2, {}), "me");
    show(*tile, 520, 800);
    Gtk::Widget* source = find("postable-photo-bytes");
    ASSERT_NE(source, nullptr);
    int likes = 0;
    PostableTile::Options o;
    o.onLike = [&] { ++likes; };
    tile->rebind(tileCase("Molar", 2, {"me"}), "me", o);
    viewtest::paintFrames(*window, loop, 2);
    EXPECT_EQ(find("postable-photo-bytes"), source) << "the photo was not decoded again";
    auto* like = dynamic_cast<Gtk::Button*>(find("postable-like"));
    ASSERT_NE(like, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*like).name, "Liked, 1 like");
    like->clicked();
    EXPECT_EQ(likes, 1);
}

// The cover is scaled on the imaging pool; once that copy is back the frame
// shows the photo centred across its whole width: red on the left, blue on
// the right.
TEST_F(PostableTileUiTest, ACoverScaledOffTheUiThreadCoversItsFrame) {
    auto* tile = Gtk::make_managed<PostableTile>(tileCase("Molar", 1, {}), "me");
    show(*tile, 520, 800);
    Gtk::Widget* cover = find("postable-photo-bytes");
    ASSERT_NE(cover, nullptr);
    const int w = cover->get_allocated_width(), h = cover->get_allocated_height();
    ASSERT_GT(w, 100);
    auto pixelAt = [&](int x, int y) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(s);
        gtk_widget_draw(cover->gobj(), cr);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                                 y * cairo_image_surface_get_stride(s));
        const std::uint32_t p = row[x];
        cairo_surface_destroy(s);
        return p;
    };
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return (pixelAt(w / 4, h / 2) >> 16 & 0xff) > 200; }))
        << std::hex << pixelAt(w / 4, h / 2);
    const std::uint32_t left = pixelAt(w / 4, h / 2), right = pixelAt(w * 3 / 4, h / 2);
    EXPECT_GT(left >> 16 & 0xff, 200u);
    EXPECT_LT(left & 0xff, 60u);
    EXPECT_GT(right & 0xff, 200u);
    EXPECT_LT(right >> 16 & 0xff, 60u);
}

// The resting shadow is painted by the tile, once, just past its card: the
// theme's own is off (drawn twice it would be about twice as dark).
TEST_F(PostableTileUiTest, ACardCastsItsRestingShadowOnceJustPastIt) {
    auto* tile = Gtk::make_managed<PostableTile>(tileCase("Molar", 1, {}), "me");
    show(*tile, 520, 700);
    AnimationsOff still;
    rest(*tile);
    viewtest::paintFrames(*window, loop, 2);
    const int w = tile->get_allocated_width(), h = tile->get_allocated_height();
    const int pad = tileShadowReach() + 4;
    auto alphaBelow = [&](auto paint) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w + 2 * pad, h + 2 * pad);
        cairo_t* cr = cairo_create(s);
        cairo_translate(cr, pad, pad);
        paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        if (const char* dir = std::getenv("TILE_SHADOW_PNG")) cairo_surface_write_to_png(s, dir);
        const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                                 (pad + h) * cairo_image_surface_get_stride(s));
        const int a = static_cast<int>(row[pad + w / 2] >> 24);
        cairo_surface_destroy(s);
        return a;
    };
    const int expected = alphaBelow([&](cairo_t* cr) { paintTileShadowWhole(cr, 0, 0, w, h, 1); });
    ASSERT_GT(expected, 8);
    EXPECT_NEAR(alphaBelow([&](cairo_t* cr) { gtk_widget_draw(GTK_WIDGET(tile->gobj()), cr); }), expected, 2);
}

// The resting card painted from its pieces: the same pixels as the theme's
// background and border drawn whole, at every size and scale; nothing, and
// false, for a card under the pointer or too small for the pieces.
TEST_F(PostableTileUiTest, TheCardPaintedFromItsPiecesIsTheCardTheThemeDraws) {
    auto* tile = Gtk::make_managed<PostableTile>(tileCase("Molar", 1, {}), "me");
    show(*tile, 520, 700);
    AnimationsOff still;
    rest(*tile);
    viewtest::paintFrames(*window, loop, 2);
    GtkStyleContext* style = tile->get_style_context()->gobj();
    struct Case {
        int w, h;
        double scale;
        bool painted;
    };
    const Case cases[] = {{860, 330, 1, true}, {300, 200, 1, true}, {120, 48, 2, true}, {37, 37, 1, true},
                          {36, 120, 1, false}};
    const int margin = 4;
    auto canvas = [&](const Case& c) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int((c.w + 2 * margin) * c.scale),
                                                        int((c.h + 2 * margin) * c.scale));
        cairo_surface_set_device_scale(s, c.scale, c.scale);
        return s;
    };
    auto channels = [](cairo_surface_t* s) {
        cairo_surface_flush(s);
        std::vector<int> out;
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        for (int y = 0; y < h; ++y) {
            const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
            out.insert(out.end(), row, row + 4 * w);
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.scale));
        cairo_surface_t* pieces = canvas(c);
        cairo_surface_t* whole = canvas(c);
        cairo_t* cr = cairo_create(pieces);
        EXPECT_EQ(paintTileCard(style, cr, margin, margin, c.w, c.h), c.painted)
            << "state flags " << int(gtk_style_context_get_state(style));
        cairo_destroy(cr);
        cr = cairo_create(whole);
        if (c.painted) {
            gtk_render_background(style, cr, margin, margin, c.w, c.h);
            gtk_render_frame(style, cr, margin, margin, c.w, c.h);
        }
        cairo_destroy(cr);
        const auto a = channels(pieces), b = channels(whole);
        int worst = 0, inked = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            worst = std::max(worst, std::abs(a[i] - b[i]));
            inked += b[i] != 0;
        }
        EXPECT_LE(worst, 2);
        if (c.painted) EXPECT_GT(inked, c.w * c.h / 2) << "the card is drawn";
        cairo_surface_destroy(pieces);
        cairo_surface_destroy(whole);
    }
    // Under the pointer the theme draws the card (and its raised shadow).
    tile->set_state_flags(Gtk::STATE_FLAG_PRELIGHT, false);
    cairo_surface_t* s = canvas(cases[0]);
    cairo_t* cr = cairo_create(s);
    EXPECT_FALSE(paintTileCard(style, cr, margin, margin, cases[0].w, cases[0].h));
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    tile->unset_state_flags(Gtk::STATE_FLAG_PRELIGHT);
}

// Each action target paints its icon font glyph itself, beside its count:
// the same pixels as a button holding that glyph as an image (in the error
// colour once liked, dimmed as a dim label is for the outlined heart and the
// speech bubble) and a dim count label in a row.
TEST_F(PostableTileUiTest, EachActionTargetLooksLikeAButtonHoldingItsGlyphAndCount) {
    AnimationsOff still;
    auto css = Gtk::CssProvider::create();
    css->load_from_data("@define-color error #e01b24;");
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css, GTK_STYLE_PROVIDER_PRIORITY_USER);
    enum class Ink { plain, dimmed, error };
    struct Case {
        bool textPost;
        const char* target;
        std::vector<std::string> likers;
        const char* glyph;
        int count;
        bool active;
        Ink ink;
    };
    const Case cases[] = {
        {false, "postable-like", {}, "favorite_border", 0, false, Ink::dimmed},
        {false, "postable-like", {"me", "u3"}, "favorite", 2, false, Ink::error},
        {false, "postable-like", {"u3"}, "favorite_border", 1, false, Ink::dimmed},
        {false, "postable-like", {"me"}, "favorite", 1, true, Ink::error},
        {false, "postable-like", {}, "favorite_border", 0, true, Ink::dimmed},
        {false, "postable-comment", {}, "chat_bubble_outline", 0, true, Ink::dimmed},
        {false, "postable-share", {}, "share", 0, true, Ink::plain},
        {true, "text-post-like", {"me"}, "favorite", 1, true, Ink::error},
        {true, "text-post-like", {"u3"}, "favorite_border", 1, true, Ink::dimmed},
        {true, "text-post-open", {}, "chat_bubble_outline", 0, true, Ink::dimmed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + std::string(" ") + c.glyph + " " + std::to_string(c.count) +
                     (c.active ? " active" : ""));
        const auto [family, glyph] = MIcon::fontAndGlyph(c.glyph);
        EXPECT_EQ(uitest::glyphsDrawn(family, glyph), 1) << "a glyph of the icon font";
        if (c.textPost) {
            TextPostFields f;
            f.id = "t1";
            f.ownerId = "u2";
            f.content = "Anyone tried the new bur?";
            f.createdAt = platform::Clock::system().now();
            for (const auto& l : c.likers) f.likes.push_back(FollowModel{"f-" + l, l, "t1", FollowKind::unknown});
            TextPostTile::Options o;
            if (c.active) o.onLike = o.onTap = [] {};
            show(*Gtk::make_managed<TextPostTile>(TextPostModel(f), "me", o), 520, 400);
        } else {
            PostableTile::Options o;
            if (c.active) o.onLike = o.onComment = [] {};
            show(*Gtk::make_managed<PostableTile>(tileCase("Molar", 1, c.likers), "me", o), 520, 800);
        }
        auto* target = dynamic_cast<Gtk::Button*>(find(c.target));
        ASSERT_NE(target, nullptr);
        // The same target made the plain way, in a window of its own.
        Gtk::Window plain;
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_size_request(target->get_allocated_width(), target->get_allocated_height());
        button->set_sensitive(target->get_sensitive());
        auto* image = Gtk::make_managed<Gtk::Image>();
        const auto glyphIn = [&](const GdkRGBA& ink) {
            auto surface = MIcon::surface(c.glyph, 16, 1, ink);
            gtk_image_set_from_surface(image->gobj(), surface->cobj());
        };
        glyphIn(GdkRGBA{0, 0, 0, 1});
        if (c.count > 0) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
            row->pack_start(*image, Gtk::PACK_SHRINK);
            auto* n = Gtk::make_managed<Gtk::Label>(std::to_string(c.count));
            n->get_style_context()->add_class("dim-label");
            row->pack_start(*n, Gtk::PACK_SHRINK);
            button->add(*row);
        } else {
            button->add(*image);
        }
        box->pack_start(*button, Gtk::PACK_SHRINK);
        plain.add(*box);
        plain.show_all();
        viewtest::paintFrames(plain, loop, 2);
        rest(*button);
        rest(*target);
        viewtest::paintFrames(plain, loop, 2);
        // The ink the plain button's state gives it.
        GtkStyleContext* style = button->get_style_context()->gobj();
        GdkRGBA ink;
        gtk_style_context_get_color(style, gtk_style_context_get_state(style), &ink);
        if (c.ink == Ink::error) gdk_rgba_parse(&ink, "#e01b24");
        Gtk::Label dim;
        dim.get_style_context()->add_class("dim-label");
        double dimOpacity = 1;
        gtk_style_context_get(dim.get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, "opacity", &dimOpacity, nullptr);
        ASSERT_LT(dimOpacity, 0.9) << "the theme dims dim labels";
        if (c.ink == Ink::dimmed) ink.alpha *= dimOpacity;
        glyphIn(ink);
        viewtest::paintFrames(plain, loop, 2);
        viewtest::paintFrames(*window, loop, 2);
        ASSERT_EQ(button->get_allocated_width(), target->get_allocated_width());
        ASSERT_EQ(button->get_allocated_height(), target->get_allocated_height());
        const auto painted = uitest::drawnPixels(*target), expected = uitest::drawnPixels(*button);
        ASSERT_EQ(painted.size(), expected.size());
        int differ = 0, inked = 0, strongest = 0;
        for (std::size_t i = 0; i < painted.size(); ++i) {
            differ += painted[i] != expected[i];
            inked += (expected[i] >> 24) != 0;
            strongest = std::max<int>(strongest, painted[i] >> 24);
        }
        EXPECT_GT(inked, 20) << "the icon is drawn";
        EXPECT_EQ(differ, 0);
        // The heart alone (no count beside it) shows its ink plainly: the
        // error red at full strength, or the dimmed ink no stronger than the
        // dim label's opacity.
        if (c.count == 0 && c.active && c.ink == Ink::dimmed)
            EXPECT_NEAR(strongest, 255 * ink.alpha, 2);
        if (c.ink == Ink::error && c.active) {
            int red = 0;
            for (std::uint32_t px : painted)
                red += px == 0xffe01b24;
            EXPECT_GT(red, 10) << "opaque pixels in the error colour";
        }
    }
    Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), css);
}

TEST_F(PostableTileUiTest, ATextPostTileNamesItsLikeAndOpenTargets) {
    TextPostFields f;
    f.id = "t1";
    f.ownerId = "u2";
    f.content = "Anyone tried the new bur?";
    f.createdAt = platform::Clock::system().now();
    TextPostModel post(f);
    int opened = 0;
    TextPostTile::Options o;
    o.onTap = [&] { ++opened; };
    auto* tile = Gtk::make_managed<TextPostTile>(post, "me", o);
    show(*tile, 520, 400);
    auto* like = dynamic_cast<Gtk::Button*>(find("text-post-like"));
    ASSERT_NE(like, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*like).name, "Like");
    EXPECT_FALSE(uitest::accessibleOf(*like).enabled);
    auto* open = dynamic_cast<Gtk::Button*>(find("text-post-open"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*open).name, "Open post");
    open->clicked();
    tile->clicked();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(find("text-post-content"))->get_lines(), 4);
}

// A scroll moves tiles under a resting pointer: the tile it brings there is
// entered with no time and takes the hover (its look and the button's hover
// state) only once the pointer moves or presses; the pointer coming onto a
// tile shows it at once. A press without a move still clicks the tile.
TEST_F(PostableTileUiTest, TheHoverLookFollowsThePointerNotTheContentMovingUnderIt) {
    int tapped = 0;
    PostableTile::Options options;
    options.onTap = [&] { ++tapped; };
    auto* tile = Gtk::make_managed<PostableTile>(tileCase("Molar", 1, {}), "me", options);
    show(*tile, 520, 700);
    auto send = [&](GdkEventType type, guint32 time) { sendPointer(*tile, type, time); };
    auto hovered = [&] {
        const bool look = tile->get_style_context()->has_class("hovered");
        const bool state = (tile->get_state_flags() & Gtk::STATE_FLAG_PRELIGHT) != 0;
        EXPECT_EQ(look, state);
        return look && state;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<GdkEventType, guint32>> events;
        bool hovered;
    };
    const Case cases[] = {
        {"moved under the pointer", {{GDK_ENTER_NOTIFY, GDK_CURRENT_TIME}}, false},
        {"moved under, then the pointer moves", {{GDK_ENTER_NOTIFY, GDK_CURRENT_TIME}, {GDK_MOTION_NOTIFY, 1200}}, true},
        {"the pointer comes onto it", {{GDK_ENTER_NOTIFY, 1300}}, true},
        {"the pointer leaves", {{GDK_ENTER_NOTIFY, 1400}, {GDK_LEAVE_NOTIFY, 1500}}, false},
        {"moved under and away again", {{GDK_ENTER_NOTIFY, GDK_CURRENT_TIME}, {GDK_LEAVE_NOTIFY, GDK_CURRENT_TIME},
                                        {GDK_MOTION_NOTIFY, 1600}}, false},
    };
    // The display's real pointer may have come to rest over the window as it
    // opened (another test on this display leaves it anywhere): start from a
    // tile the pointer has left.
    send(GDK_LEAVE_NOTIFY, 1100);
    ASSERT_FALSE(hovered());
    for (const Case& c : cases) {
        for (auto [type, time] : c.events) send(type, time);
        EXPECT_EQ(hovered(), c.hovered) << c.what;
        send(GDK_LEAVE_NOTIFY, 1700);
        EXPECT_FALSE(hovered()) << c.what;
    }
    send(GDK_ENTER_NOTIFY, GDK_CURRENT_TIME);
    send(GDK_BUTTON_PRESS, 1800);
    send(GDK_BUTTON_RELEASE, 1900);
    viewtest::settle(loop);
    EXPECT_EQ(tapped, 1);
}

}  // namespace
}  // namespace quorvane
