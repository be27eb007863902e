// The Watermarks settings page in a real window against the local backend,
// as the demo member: the rows and which is selected, making a mark the
// default (the settings row following), adding a PNG (exactly 2,097,152
// bytes sent as picked, one byte more and a JPEG named .png refused before
// any request) and a text mark through its sheet, removing one through its
// dialog, the three providers refreshed after a write, the area switched
// off, and the keyboard and accessible names.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/config/root/root_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/import/pick_single_image.h"
#include "app/views/settings/watermarks/watermarks_settings_page.h"
#include "app/widgets/quorvane/m_icon.h"
#include "devserver/areas/watermarks/watermarks_api.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/settings/demo_member_backend.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/image/image_fixtures.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

namespace vt = viewtest;
using Json = nlohmann::ordered_json;
using devserver::demoMemberId;
using devserver::demoWatermarkId;

// The desktop's picker in the test: hands back the file the test set.
class ScriptedPicker : public SystemImagePicker {
public:
    std::optional<PickedFile> next;
    int asked = 0;
    platform::Future<std::optional<PickedFile>> pickImage(Gtk::Widget&, ImagePickSourceKind, int) override {
        ++asked;
        return platform::makeReadyFuture(next);
    }
};

class WatermarksSettingsUiTest : public ::testing::Test {
protected:
    void SetUp() override { vt::startGtk(); }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
        container.reset();
        loop.runUntilIdle();
        backend.stop();
    }
    void start(std::map<std::string, std::string> settings = {}) {
        ASSERT_TRUE(backend.start(settings));
        platform::ProviderContainer::Options o;
        o.overrides = backend.overrides();
        o.overrides.push_back(
            systemImagePickerProvider.overrideWithValue(std::shared_ptr<SystemImagePicker>(picker)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(720, 900);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        snackbars->add(*holder);
        host->add(*snackbars);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
        tile = Gtk::make_managed<WatermarksSettingsTile>(*container);
        holder->pack_start(*tile, Gtk::PACK_SHRINK);
        page = Gtk::make_managed<WatermarksSettingsPage>(*container);
        holder->pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
        window->show_all();
        ASSERT_TRUE(until([&] { return find("watermarks.settings.mark.quorvane") != nullptr; }));
    }
    template <class P>
    bool until(P done) {
        for (int i = 0; i < 50 && !done(); ++i) {
            vt::settle(loop, 1);
            if (done()) break;
            loop.advanceOpen(std::chrono::milliseconds(20));
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            vt::settle(loop, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    void settleAll() {
        // The writes and the fetches they set off.
        for (int i = 0; i < 40; ++i) {
            vt::settle(loop, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    Gtk::Widget* find(const std::string& name) {
        auto all = vt::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    Gtk::Button* button(const std::string& name) { return dynamic_cast<Gtk::Button*>(find(name)); }
    std::vector<std::string> labelsIn(Gtk::Widget* w) {
        std::vector<std::string> out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
            if (auto* l = dynamic_cast<Gtk::Label*>(x);
                l && !dynamic_cast<MIcon*>(x) && x->get_visible() && !l->get_text().empty())
                out.push_back(l->get_text());
            if (auto* c = dynamic_cast<Gtk::Container*>(x))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        if (w) walk(w);
        return out;
    }
    bool has(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    int requests(const std::string& prefix) { return backend.requests(prefix); }
    bool selected(const std::string& key) {
        auto* t = page->tile(key);
        return t && uitest::accessibleOf(t->chooseButton()).selected;
    }
    WatermarkCatalog catalogNow() {
        auto repository = platform::read(*container, watermarkRepositoryProvider);
        auto f = repository->fetchCatalog();
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        return f.get();
    }
    std::optional<WatermarkAsset> ownNamed(const std::string& name) {
        for (const auto& m : catalogNow().ownMarks())
            if (m.name == name) return m;
        return std::nullopt;
    }
    std::string markPng(const WatermarkAsset& m) {
        const std::string url = m.url;
        const auto slash = url.find('/', 7);
        const std::string hostPort = url.substr(7, slash - 7);
        httplib::Client storage("127.0.0.1", std::stoi(hostPort.substr(hostPort.find(':') + 1)));
        auto got = storage.Get(url.substr(slash).c_str());
        return got ? got->body : std::string();
    }
    void pick(std::string name, std::vector<std::uint8_t> bytes) {
        picker->next = PickedFile::inMemory("/home/dana/Pictures/" + name, bytes, std::string("image/png"));
        picker->next->length = bytes.size();
    }

    platform::TestEventLoop loop;
    testing_settings::DemoMemberBackend backend;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    std::shared_ptr<ScriptedPicker> picker = std::make_shared<ScriptedPicker>();
    platform::SnackbarHost* snackbars = nullptr;
    Gtk::Box* holder = nullptr;
    WatermarksSettingsTile* tile = nullptr;
    WatermarksSettingsPage* page = nullptr;
};

TEST_F(WatermarksSettingsUiTest, TheRowsAndMakingAMarkTheDefault) {
    start();
    const std::string logo = "watermarks.settings.mark." + demoWatermarkId("reyes-dental-logo");
    const std::string handle = "watermarks.settings.mark." + demoWatermarkId("dana-handle");
    const std::string club = "watermarks.settings.mark." + demoWatermarkId("implant-study-club");
    const std::string endo = "watermarks.settings.mark." + demoWatermarkId("endo-forum");
    const std::string seal = "watermarks.settings.mark." + demoWatermarkId("endo-forum-seal");
    const auto texts = labelsIn(find("watermarks.settings.list"));
    EXPECT_TRUE(has(texts, "The mark your exported case cards carry."));
    EXPECT_TRUE(has(texts, "Your marks"));
    EXPECT_TRUE(has(texts, "Space and practice logos"));
    EXPECT_TRUE(selected("watermarks.settings.mark.quorvane"));
    EXPECT_FALSE(selected(logo));
    EXPECT_EQ(labelsIn(&page->tile(handle)->chooseButton()).front(), "@drreyes");
    EXPECT_NE(page->tile(logo)->removeButton(), nullptr);
    EXPECT_EQ(page->tile(logo)->removeButton()->get_tooltip_text(), "Remove");
    EXPECT_EQ(page->tile(club)->removeButton(), nullptr);
    // The club's owner sees its approval line; the forum's member does not.
    ASSERT_NE(page->tile(club)->approvalButton(), nullptr);
    EXPECT_TRUE(has(labelsIn(page->tile(club)), "Not yet approved for members"));
    EXPECT_EQ(page->tile(endo)->approvalButton(), nullptr);
    EXPECT_TRUE(has(labelsIn(page->tile(endo)), "Endodontics Forum"));
    // The locked seal: its reason, a lock, announced as disabled.
    EXPECT_TRUE(has(labelsIn(page->tile(seal)),
                    "Endodontics Forum \u00B7 Not yet approved for members of this space."));
    EXPECT_FALSE(uitest::accessibleOf(page->tile(seal)->chooseButton()).enabled);
    page->tile(seal)->chooseButton().clicked();
    settleAll();
    EXPECT_EQ(requests("PATCH /users/me/default-watermark"), 0);
    EXPECT_EQ(tile->subtitle(), "On your exports: Quorvane mark");

    page->tile(logo)->chooseButton().clicked();
    EXPECT_TRUE(page->busy());
    EXPECT_FALSE(page->addButton()->get_sensitive());
    ASSERT_TRUE(until([&] { return !page->busy() && selected(logo); }));
    EXPECT_EQ(requests("PATCH /users/me/default-watermark"), 1);
    EXPECT_FALSE(selected("watermarks.settings.mark.quorvane"));
    ASSERT_TRUE(until([&] { return tile->subtitle() == "On your exports: Reyes Dental"; }));
    // Back to the built-in mark.
    page->tile("watermarks.settings.mark.quorvane")->chooseButton().clicked();
    ASSERT_TRUE(until([&] { return selected("watermarks.settings.mark.quorvane"); }));
    EXPECT_FALSE(catalogNow().defaultWatermarkId.has_value());
    ASSERT_TRUE(until([&] { return tile->subtitle() == "On your exports: Quorvane mark"; }));
}

TEST_F(WatermarksSettingsUiTest, APngOfExactlyTwoMegabytesIsSentAsPickedAndOneByteMoreIsRefused) {
    start();
    const auto png = quorvane::testing::pngPaddedTo(quorvane::testing::splitPng(80, 20), kMaxWatermarkPngBytes);
    ASSERT_EQ(png.size(), kMaxWatermarkPngBytes);
    pick("Logo.PNG", png);
    auto adding = page->uploadPng();
    ASSERT_TRUE(until([&] { return adding.isReady() && !page->busy(); }));
    EXPECT_EQ(requests("POST /watermarks"), 1);
    EXPECT_EQ(snackbars->currentMessage(), "Mark added.");
    const auto added = ownNamed("Logo");
    ASSERT_TRUE(added.has_value()) << "sent without its .PNG ending";
    // The very bytes picked: not re-encoded on the way.
    const std::string stored = markPng(*added);
    EXPECT_EQ(std::vector<std::uint8_t>(stored.begin(), stored.end()), png);
    ASSERT_TRUE(until([&] { return page->tile("watermarks.settings.mark." + added->id) != nullptr; }));

    struct Refused {
        const char* what;
        std::string name;
        std::vector<std::uint8_t> bytes;
        const char* text;
    };
    const Refused refused[] = {
        {"one byte more", "Big.png", quorvane::testing::pngPaddedTo(quorvane::testing::splitPng(80, 20), kMaxWatermarkPngBytes + 1),
         "That image is larger than 2 MB. Please use a smaller PNG."},
        {"a JPEG named .png", "Photo.png", quorvane::testing::splitJpeg(80, 20),
         "Watermarks must be PNG files, so the transparent background is kept."},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        snackbars->clearSnackbars();
        pick(r.name, r.bytes);
        auto trying = page->uploadPng();
        ASSERT_TRUE(until([&] { return trying.isReady(); }));
        EXPECT_EQ(snackbars->currentMessage(), r.text);
        EXPECT_EQ(requests("POST /watermarks"), 1) << "no request";
        EXPECT_FALSE(page->busy());
    }
    // A name in which .png is followed by more is sent whole; a cancelled pick does nothing.
    pick("logo.png.bak", quorvane::testing::splitPng(20, 20));
    auto whole = page->uploadPng();
    ASSERT_TRUE(until([&] { return whole.isReady() && !page->busy(); }));
    EXPECT_TRUE(ownNamed("logo.png.bak").has_value());
    picker->next.reset();
    auto cancelled = page->uploadPng();
    ASSERT_TRUE(until([&] { return cancelled.isReady(); }));
    EXPECT_EQ(requests("POST /watermarks"), 2);
    EXPECT_EQ(watermarkNameOfFile("Logo.PNG"), "Logo");
    EXPECT_EQ(watermarkNameOfFile("a.Png"), "a");
    EXPECT_EQ(watermarkNameOfFile(".png"), "");
    EXPECT_EQ(watermarkNameOfFile("png"), "png");
}

TEST_F(WatermarksSettingsUiTest, ATextMarkThroughItsSheet) {
    start();
    auto adding = page->addTextMark();
    ASSERT_TRUE(until([&] { return find("watermarks.textMark.field") != nullptr; }));
    auto* field = dynamic_cast<Gtk::Entry*>(find("watermarks.textMark.field"));
    auto* sheet = dynamic_cast<TextMarkSheet*>(find("watermarks.textMark"));
    ASSERT_TRUE(field && sheet);
    // The window need not hold the display's focus: the field is its focus.
    EXPECT_TRUE(field->is_focus());
    EXPECT_EQ(uitest::accessibleOf(*field).name, "Handle");
    EXPECT_FALSE(sheet->saveButton().get_sensitive());
    EXPECT_TRUE(sheet->showsPlaceholder());
    EXPECT_EQ(sheet->sampleText(), "@yourhandle");
    field->set_text("    ");
    EXPECT_FALSE(sheet->saveButton().get_sensitive());
    EXPECT_TRUE(sheet->showsPlaceholder());
    // Two pasted lines join.
    field->set_text("@dana\nreyes");
    EXPECT_EQ(field->get_text(), "@danareyes");
    field->set_text("  @dr_reyes  ");
    EXPECT_TRUE(sheet->saveButton().get_sensitive());
    EXPECT_EQ(sheet->sampleText(), "@dr_reyes");
    EXPECT_EQ(field->get_max_length(), 20);
    sheet->saveButton().clicked();
    ASSERT_TRUE(until([&] { return adding.isReady() && !page->busy(); }));
    EXPECT_EQ(snackbars->currentMessage(), "Mark added.");
    bool found = false;
    for (const auto& m : catalogNow().ownMarks()) found = found || m.text == std::optional<std::string>("@dr_reyes");
    EXPECT_TRUE(found) << "sent without the spaces around it";
    // Cancelled: nothing sent.
    auto again = page->addTextMark();
    ASSERT_TRUE(until([&] { return find("watermarks.textMark.cancel") != nullptr; }));
    button("watermarks.textMark.cancel")->clicked();
    ASSERT_TRUE(until([&] { return again.isReady(); }));
    EXPECT_EQ(requests("POST /watermarks"), 1);
}

TEST_F(WatermarksSettingsUiTest, RemovingAsksFirstAndAfterAWriteThreeProvidersAreFetchedAgain) {
    start();
    int exportLists = 0, members = 0;
    platform::ProviderBinding::watch(*holder, *container, exportWatermarkOptionsProvider,
                                     [&](const platform::AsyncValue<std::vector<WatermarkAsset>>& v) {
                                         if (v.isLoading()) ++exportLists;
                                     });
    platform::ProviderBinding::watch(*holder, *container, currentUserControllerProvider,
                                     [&](const auto& v) {
                                         if (v.isLoading()) ++members;
                                     });
    settleAll();
    const int catalogReads = requests("GET /watermarks");
    const int listsBefore = exportLists, membersBefore = members;
    const std::string handle = "watermarks.settings.mark." + demoWatermarkId("dana-handle");
    page->tile(handle)->removeButton()->clicked();
    ASSERT_TRUE(until([&] { return !labelsIn(window.get()).empty() && has(labelsIn(window.get()), "Remove this mark?"); }));
    EXPECT_TRUE(has(labelsIn(window.get()),
                    "Cards you have already exported keep it. New exports will fall back to the Quorvane mark."));
    auto buttonLabelled = [&](const std::string& text) -> Gtk::Button* {
        Gtk::Button* found = nullptr;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
            if (auto* b = dynamic_cast<Gtk::Button*>(x); b && x->get_mapped() && has(labelsIn(b), text)) found = b;
            if (auto* c = dynamic_cast<Gtk::Container*>(x))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return found;
    };
    ASSERT_NE(buttonLabelled("Cancel"), nullptr);
    buttonLabelled("Cancel")->clicked();
    settleAll();
    EXPECT_EQ(requests("DELETE /watermarks/"), 0);
    EXPECT_NE(page->tile(handle), nullptr);
    page->tile(handle)->removeButton()->clicked();
    ASSERT_TRUE(until([&] { return buttonLabelled("Remove") != nullptr; }));
    buttonLabelled("Remove")->clicked();
    ASSERT_TRUE(until([&] { return page->tile(handle) == nullptr && !page->busy(); }));
    EXPECT_EQ(requests("DELETE /watermarks/"), 1);
    ASSERT_TRUE(until([&] { return exportLists > listsBefore && members > membersBefore; }));
    EXPECT_GT(requests("GET /watermarks"), catalogReads);

    // A refused write: its message, and the list as it was.
    backend.server->faults().failNext("PATCH", "/users/me/default-watermark", 500, 1);
    snackbars->clearSnackbars();
    const std::string logo = "watermarks.settings.mark." + demoWatermarkId("reyes-dental-logo");
    page->tile(logo)->chooseButton().clicked();
    ASSERT_TRUE(until([&] { return !page->busy() && !snackbars->currentMessage().empty(); }));
    EXPECT_EQ(snackbars->currentMessage(), "A fault set for this test.");
    EXPECT_TRUE(selected("watermarks.settings.mark.quorvane"));
}

TEST_F(WatermarksSettingsUiTest, SwitchedOffOnlyTheBuiltInMarkIsShown) {
    start({{"watermarks", "unavailable"}});
    EXPECT_TRUE(selected("watermarks.settings.mark.quorvane"));
    EXPECT_NE(find("watermarks.settings.unavailable"), nullptr);
    EXPECT_EQ(find("watermarks.settings.add"), nullptr);
    EXPECT_EQ(page->tile("watermarks.settings.mark." + demoWatermarkId("dana-handle")), nullptr);
    EXPECT_EQ(tile->subtitle(), "On your exports: Quorvane mark");
}

TEST_F(WatermarksSettingsUiTest, TheKeyboardReachesTheRowsAndTheAddButtonWithTheirNames) {
    start();
    const std::string logo = "watermarks.settings.mark." + demoWatermarkId("reyes-dental-logo");
    std::vector<std::string> reached;
    for (Gtk::Widget* f :
         viewtest::tabWalk(*window, loop, page->tile("watermarks.settings.mark.quorvane")->chooseButton(), 30))
        reached.push_back(f->get_name());
    EXPECT_TRUE(has(reached, logo));
    EXPECT_TRUE(has(reached, logo + ".remove"));
    EXPECT_TRUE(has(reached, "watermarks.settings.add"));
    EXPECT_FALSE(has(reached, "watermarks.settings.mark." + demoWatermarkId("endo-forum-seal")));
    EXPECT_EQ(uitest::accessibleOf(page->tile(logo)->chooseButton()).name, "Reyes Dental");
    EXPECT_EQ(uitest::accessibleOf(*page->tile(logo)->removeButton()).name, "Remove Reyes Dental");
    EXPECT_EQ(uitest::accessibleOf(*page->addButton()).name, "Add a mark");
    // The add sheet's two choices.
    auto choosing = page->chooseAddition();
    ASSERT_TRUE(until([&] { return find("watermarks.settings.add.upload") != nullptr; }));
    EXPECT_TRUE(has(labelsIn(find("watermarks.settings.add.upload")), "A logo with a transparent background, up to 2 MB"));
    EXPECT_TRUE(has(labelsIn(find("watermarks.settings.add.text")), "Your handle, up to 20 characters"));
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// A catalogue the test sets, without a backend.
class SetCatalogue : public WatermarkRepository {
public:
    WatermarkCatalog catalog;
    platform::Future<WatermarkCatalog> fetchCatalog() override { return platform::makeReadyFuture(catalog); }
    platform::Future<WatermarkWriteResult> createTextMark(std::string) override { return done(); }
    platform::Future<WatermarkWriteResult> createImageMark(std::string, std::vector<std::uint8_t>) override { return done(); }
    platform::Future<WatermarkWriteResult> deleteMark(std::string) override { return done(); }
    platform::Future<WatermarkWriteResult> setDefault(std::optional<std::string>) override {
        ++defaults;
        return done();
    }
    platform::Future<WatermarkWriteResult> setSpaceApproval(std::string, bool) override { return done(); }
    int defaults = 0;

private:
    static platform::Future<WatermarkWriteResult> done() { return platform::makeReadyFuture(WatermarkWriteResult{true, {}}); }
};

WatermarkAsset markOf(std::string id, WatermarkOwnerType owner, bool system = false) {
    WatermarkAsset m;
    m.id = std::move(id);
    m.name = m.id;
    m.ownerType = owner;
    m.source = owner == WatermarkOwnerType::user    ? WatermarkSource::own
               : owner == WatermarkOwnerType::space ? WatermarkSource::space
                                                    : WatermarkSource::quorvane;
    m.isSystem = system;
    return m;
}

class WatermarksSettingsRowsTest : public ::testing::Test {
protected:
    void SetUp() override { viewtest::startGtk(); }
    void show(WatermarkCatalog catalog) {
        repository->catalog = std::move(catalog);
        platform::ProviderContainer::Options o;
        o.overrides.push_back(watermarkRepositoryProvider.overrideWithValue(std::shared_ptr<WatermarkRepository>(repository)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        page = Gtk::make_managed<WatermarksSettingsPage>(*container);
        window->add(*page);
        window->show_all();
        viewtest::settle(loop);
    }
    bool selected(const std::string& id) {
        auto* t = page->tile("watermarks.settings.mark." + id);
        return t && uitest::accessibleOf(t->chooseButton()).selected;
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop);
        container.reset();
    }
    platform::TestEventLoop loop;
    std::shared_ptr<SetCatalogue> repository = std::make_shared<SetCatalogue>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    WatermarksSettingsPage* page = nullptr;
};

TEST_F(WatermarksSettingsRowsTest, WhichRowTheDefaultSelects) {
    struct Case {
        std::optional<std::string> defaultId;
        std::vector<std::string> selectedIds;
    };
    const Case cases[] = {
        {std::nullopt, {"quorvane"}},
        {std::string("quorvane"), {"quorvane"}},
        {std::string("sys"), {"quorvane"}},  // a system mark of the list
        {std::string("own"), {"own"}},
        {std::string("logo"), {"logo"}},
        {std::string("gone"), {}},  // names no mark: no row at all
    };
    for (const Case& c : cases) {
        WatermarkCatalog catalog;
        catalog.available = true;
        catalog.defaultWatermarkId = c.defaultId;
        catalog.marks = {markOf("sys", WatermarkOwnerType::system, true), markOf("own", WatermarkOwnerType::user),
                         markOf("logo", WatermarkOwnerType::space)};
        show(catalog);
        std::vector<std::string> shown;
        for (const char* id : {"quorvane", "own", "logo"})
            if (selected(id)) shown.push_back(id);
        EXPECT_EQ(shown, c.selectedIds) << c.defaultId.value_or("(none)");
        TearDown();
    }
}

TEST_F(WatermarksSettingsRowsTest, NamesShowAsPlainTextAndAnUnusableOwnMarkCanOnlyBeRemoved) {
    WatermarkCatalog catalog;
    catalog.available = true;
    WatermarkAsset own = markOf("own", WatermarkOwnerType::user);
    own.name = "<b>Bold</b> & co";
    own.usable = false;
    own.reason = "<i>not</i> allowed";
    WatermarkAsset team = markOf("logo", WatermarkOwnerType::space);
    team.name = "Club <span>";
    team.spaceName = "A&B";
    team.canApprove = true;
    catalog.marks = {own, team};
    show(catalog);
    WatermarkMarkTile* ownTile = page->tile("watermarks.settings.mark.own");
    ASSERT_NE(ownTile, nullptr);
    EXPECT_EQ(uitest::accessibleOf(ownTile->chooseButton()).name, "<b>Bold</b> & co, <i>not</i> allowed");
    EXPECT_FALSE(ownTile->chooseButton().get_sensitive());
    ASSERT_NE(ownTile->removeButton(), nullptr);
    ownTile->chooseButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(repository->defaults, 0);
    // The words as written, markup characters and all.
    std::vector<std::string> shown;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
        if (auto* l = dynamic_cast<Gtk::Label*>(x); l && !dynamic_cast<MIcon*>(x)) {
            EXPECT_FALSE(l->get_use_markup()) << l->get_text();
            shown.push_back(l->get_text());
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(x))
            for (Gtk::Widget* child : c->get_children()) walk(child);
    };
    walk(ownTile);
    EXPECT_EQ(shown, (std::vector<std::string>{"<b>Bold</b> & co", "<i>not</i> allowed"}));
    WatermarkMarkTile* teamTile = page->tile("watermarks.settings.mark.logo");
    ASSERT_NE(teamTile, nullptr);
    EXPECT_EQ(uitest::accessibleOf(teamTile->chooseButton()).name, "Club <span>, A&B");
    // Approvable with no approval given: not yet approved.
    ASSERT_NE(teamTile->approvalButton(), nullptr);
    EXPECT_EQ(uitest::accessibleOf(*teamTile->approvalButton()).name, "Not yet approved for members");
}

}  // namespace
}  // namespace quorvane
