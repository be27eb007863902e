// The CE drop zone in the themed window: what real files and folders dropped
// on it start, the messages of a capped, empty or unreadable drop, a drop
// under a dialog, the front door, the open callback, the dashed outline and
// one drop delivered the way the window hands it over.
#include "app/views/settings/credentials/bulk/ce_drop_zone.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cairomm/surface.h>
#include <filesystem>
#include <fstream>

#include "app/providers/credentials/vault_providers.h"
#include "app/views/photo/photo_drop_scope.h"
#include "app/views/settings/credentials/bulk/ce_bulk_pickers.h"
#include "app/views/settings/credentials/bulk/ce_capture_flow.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/file_drop_support.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

class CeDropZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        dir = fs::temp_directory_path() / ("ce-drop-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        platform::ProviderContainer::Options made;
        made.overrides = {ceFrontDoorEnabledProvider.overrideWithValue(frontDoor)};
        for (auto& o : extra) made.overrides.push_back(std::move(o));
        container = std::make_unique<platform::ProviderContainer>(std::move(made));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 600);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        overlays = Gtk::make_managed<platform::OverlayHost>();
        page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        overlays->add(*page);
        snackbars->add(*overlays);
        window->add(*snackbars);
        platform::ProviderScope::attach(*window, *container);
    }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
        fs::remove_all(dir);
    }
    CeDropZone& mount(CeDropZone::Builder builder = {}) {
        CeDropZone::Params p;
        p.source = "vault_overview";
        p.builder = std::move(builder);
        p.onOpen = [this] { trail.push_back("open callback"); };
        p.start = [this](Gtk::Widget&, CeCaptureOptions o) {
            trail.push_back(o.files ? "capture with files" : "capture, dialog");
            started.push_back(std::move(o));
        };
        zone = Gtk::make_managed<CeDropZone>(std::move(p));
        page->pack_start(*zone, Gtk::PACK_SHRINK);
        window->show_all();
        viewtest::settle(loop);
        return *zone;
    }
    std::string file(const std::string& name, const std::string& body = "%PDF-1.4") {
        const fs::path path = dir / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << body;
        return path.string();
    }
    void drop(const std::vector<std::string>& paths) {
        zone->drop(droppedItemsFromPaths(paths));
        viewtest::runUntil(loop, [&] { return !started.empty() || !snackbars->currentMessage().empty(); });
        viewtest::settle(loop);
    }
    std::vector<std::string> names(const CeCaptureOptions& o) {
        std::vector<std::string> out;
        for (const auto& f : *o.files) out.push_back(f.name);
        return out;
    }

    bool frontDoor = true;
    // Set before SetUp by a fixture that replaces a provider.
    std::vector<platform::ProviderOverride> extra;
    platform::TestEventLoop loop;
    fs::path dir;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    platform::OverlayHost* overlays = nullptr;
    Gtk::Box* page = nullptr;
    CeDropZone* zone = nullptr;
    std::vector<std::string> trail;
    std::vector<CeCaptureOptions> started;
};

TEST_F(CeDropZoneTest, TheDefaultZoneIsOneButtonWithItsWordsAndBrowse) {
    mount();
    ASSERT_TRUE(zone->zoneShown());
    ASSERT_NE(zone->area(), nullptr);
    EXPECT_TRUE(zone->area()->get_mapped());
    const auto accessible = uitest::accessibleOf(*zone->area());
    EXPECT_EQ(accessible.role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(accessible.name, "Drop your CE certificates");
    const auto texts = viewtest::labelTextsUnder(zone->area());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Any number, any year. PDFs or photos. We'll sort them."),
              texts.end());
    ASSERT_NE(zone->browseButton(), nullptr);
    EXPECT_TRUE(zone->browseButton()->get_mapped());
    EXPECT_EQ(zone->browseButton()->get_label(), "Browse");
    EXPECT_FALSE(zone->driveButton()->get_visible()) << "this desktop has no drive";
    // Tab goes from the zone to Browse and round again.
    const auto reached = viewtest::tabWalk(*window, loop, *zone->area());
    EXPECT_EQ(reached, (std::vector<Gtk::Widget*>{zone->area(), zone->browseButton()}));
}

TEST_F(CeDropZoneTest, ATapBrowseAndTheHostsOpenEachCallTheOpenCallbackOnceBeforeTheDialog) {
    mount();
    zone->area()->clicked();
    zone->browseButton()->clicked();
    EXPECT_EQ(trail, (std::vector<std::string>{"open callback", "capture, dialog", "open callback", "capture, dialog"}));
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].source, "vault_overview");

    // Enter on the focused zone opens the dialog as a tap does.
    trail.clear();
    viewtest::giveToplevelFocus(*window);
    zone->area()->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    EXPECT_EQ(trail, (std::vector<std::string>{"open callback", "capture, dialog"}));

    // A drop starts the capture without the open callback.
    trail.clear();
    drop({file("a.pdf")});
    EXPECT_EQ(trail, (std::vector<std::string>{"capture with files"}));
}

TEST_F(CeDropZoneTest, AHostsBuilderGetsTheOpenActionAndIsTheDropTarget) {
    Gtk::Button* tile = nullptr;
    mount([&](CeDropZone::Open open) -> Gtk::Widget* {
        tile = Gtk::make_managed<Gtk::Button>("Add CE");
        tile->signal_clicked().connect([open] { open(); });
        return tile;
    });
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(zone->area(), nullptr);
    EXPECT_TRUE(tile->get_mapped());
    tile->clicked();
    EXPECT_EQ(trail, (std::vector<std::string>{"open callback", "capture, dialog"}));
    trail.clear();
    viewtest::dropFilesOn(*tile, 4, 4, {file("a.pdf")}, [&] { viewtest::settle(loop, 2); });
    viewtest::runUntil(loop, [&] { return started.size() == 2; });
    EXPECT_EQ(trail, (std::vector<std::string>{"capture with files"}));
}

TEST_F(CeDropZoneTest, AFolderWithTwoPdfsAndATextFileStartsWithTheTwo) {
    mount();
    file("certs/one.pdf");
    file("certs/notes.txt", "hello");
    file("certs/inner/two.PDF");
    drop({(dir / "certs").string()});
    ASSERT_EQ(started.size(), 1u);
    std::vector<std::string> got = names(started[0]);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"one.pdf", "two.PDF"}));
    EXPECT_EQ(started[0].method, "file");
    EXPECT_EQ(started[0].source, "vault_overview");
    for (const auto& f : *started[0].files) {
        ASSERT_TRUE(f.bytes);
        EXPECT_EQ(std::string(f.bytes->begin(), f.bytes->end()), "%PDF-1.4");
        EXPECT_EQ(f.contentType, "application/pdf");
    }
    EXPECT_EQ(snackbars->currentMessage(), "");
}

TEST_F(CeDropZoneTest, AHundredAndFiftyPdfsKeepTheFirstHundredAndSaySo) {
    mount();
    std::vector<std::string> paths;
    for (int i = 0; i < 150; ++i) paths.push_back(file("c" + std::to_string(1000 + i) + ".pdf"));
    drop(paths);
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(started[0].files->size(), 100u);
    EXPECT_EQ(started[0].files->front().name, "c1000.pdf");
    EXPECT_EQ(started[0].files->back().name, "c1099.pdf");
    EXPECT_EQ(snackbars->currentMessage(), "Added the first 100 of 150. Drop the rest in another batch.");
}

TEST_F(CeDropZoneTest, ADropWithoutCertificatesSaysSoAndAnEmptyDropSaysNothing) {
    mount();
    drop({file("a.txt", "x"), file("b.docx", "x")});
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(snackbars->currentMessage(), "No PDFs or photos in that drop.");
    snackbars->hideCurrentSnackbar();
    viewtest::settle(loop);
    zone->drop({});
    viewtest::settle(loop);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(snackbars->currentMessage(), "");
}

TEST_F(CeDropZoneTest, AnUnreadableFileIsSkippedAndTheRestAreCaptured) {
    mount();
    const std::string good = file("good.pdf");
    const fs::path gone = dir / "gone.pdf";
    fs::create_symlink(dir / "nowhere.pdf", gone);
    drop({good, gone.string(), file("also.png", "png")});
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(names(started[0]), (std::vector<std::string>{"good.pdf", "also.png"}));
    EXPECT_EQ(snackbars->currentMessage(), "Could not read 1 of those files.");
}

TEST_F(CeDropZoneTest, AFileOverFiveMegabytesIsHandedOnWithItsSizeAndNoBytes) {
    mount();
    const fs::path big = dir / "scan.pdf";
    std::ofstream(big).close();
    fs::resize_file(big, 5242881);
    drop({big.string(), file("small.pdf")});
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(started[0].files->size(), 2u);
    EXPECT_EQ((*started[0].files)[0].sizeBytes, 5242881u);
    EXPECT_FALSE((*started[0].files)[0].bytes) << "an oversized file is never read";
    EXPECT_TRUE((*started[0].files)[1].bytes);
}

TEST_F(CeDropZoneTest, ADropUnderADialogIsIgnored) {
    mount();
    auto asking = showCeAttestDialog(*zone, 1);
    viewtest::settle(loop);
    ASSERT_GT(overlays->layerCount(), 0);
    zone->drop(droppedItemsFromPaths({file("a.pdf")}));
    viewtest::settle(loop);
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(zone->dragging());
}

TEST_F(CeDropZoneTest, ADropDeliveredToTheWindowLightsTheOutlineAndStartsTheCapture) {
    mount();
    ASSERT_NE(zone->border(), nullptr);
    const double restWidth = zone->border()->strokeWidth();
    EXPECT_DOUBLE_EQ(restWidth, 1.5);
    platform::WindowFileDrop enter;
    enter.kind = platform::WindowFileDrop::Kind::entered;
    int x = 0, y = 0;
    zone->area()->translate_coordinates(*window, 20, 20, x, y);
    enter.x = x;
    enter.y = y;
    platform::deliverWindowFileDrop(enter);
    EXPECT_TRUE(zone->dragging());
    // The colours move over 200 ms of the loop's clock.
    EXPECT_TRUE(zone->border()->animating());
    loop.advance(std::chrono::milliseconds(100));
    viewtest::settle(loop, 2);
    EXPECT_GT(zone->border()->strokeWidth(), 1.5);
    EXPECT_LT(zone->border()->strokeWidth(), 2.0);
    loop.advance(std::chrono::milliseconds(150));
    viewtest::settle(loop, 2);
    EXPECT_DOUBLE_EQ(zone->border()->strokeWidth(), 2.0);
    Gdk::RGBA primary;
    ASSERT_TRUE(zone->get_style_context()->lookup_color("primary", primary));
    EXPECT_NEAR(zone->border()->stroke().get_red(), primary.get_red(), 1e-6);
    EXPECT_NEAR(zone->border()->fill().get_alpha(), 0.08 * primary.get_alpha(), 1e-6);

    platform::WindowFileDrop dropped = enter;
    dropped.kind = platform::WindowFileDrop::Kind::dropped;
    dropped.paths = {file("a.pdf"), file("b.jpg", "jpg")};
    platform::deliverWindowFileDrop(dropped);
    EXPECT_FALSE(zone->dragging());
    viewtest::runUntil(loop, [&] { return !started.empty(); });
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(names(started[0]), (std::vector<std::string>{"a.pdf", "b.jpg"}));
    EXPECT_TRUE(trail.size() == 1 && trail[0] == "capture with files");
}

TEST_F(CeDropZoneTest, TheOutlineIsDashesOfSevenEveryTwelve) {
    mount();
    CeDashedBorder border;
    Gdk::RGBA stroke("rgb(255,0,0)");
    Gdk::RGBA fill("rgb(0,0,255)");
    border.setLook(stroke, 2, fill, false);
    Gtk::Window holder;
    holder.add(border);
    border.set_size_request(200, 80);
    holder.show_all();
    viewtest::settle(loop);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 80);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(border.gobj()), cr->cobj());
    surface->flush();
    const auto pixel = [&](int x, int y) {
        const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
        return std::array<int, 3>{p[2], p[1], p[0]};  // red, green, blue
    };
    const int r = static_cast<int>(CeDashedBorder::kRadius);
    // Along the top edge from the first corner: on for 7, off for 5.
    for (int d : {1, 3, 5, 13, 17, 25}) EXPECT_GT(pixel(r + d, 0)[0], 200) << "dash at " << d;
    for (int d : {8, 10, 20, 22}) EXPECT_LT(pixel(r + d, 0)[0], 60) << "gap at " << d;
    // Inside, the fill.
    EXPECT_GT(pixel(100, 40)[2], 200);
}

// Where a drive is available: its button, its failure, and its capped and
// skipped files.
class CeDropZoneDriveTest : public CeDropZoneTest {
protected:
    void SetUp() override {
        extra.push_back(ceDriveAvailableProvider.overrideWithValue(true));
        extra.push_back(ceDrivePickerProvider.overrideWithValue(CeDrivePicker([this](Gtk::Widget&, CeDriveOptions o) {
            asked.push_back(o.max);
            if (refuse) return platform::makeFailedFuture<CeDriveResult>(std::runtime_error("no drive"));
            return platform::makeReadyFuture(result);
        })));
        CeDropZoneTest::SetUp();
    }
    std::vector<std::size_t> asked;
    bool refuse = false;
    CeDriveResult result;
};

TEST_F(CeDropZoneDriveTest, TheDriveButtonTakesItsFilesOrSaysWhyNot) {
    mount();
    ASSERT_TRUE(zone->driveButton()->get_mapped());
    EXPECT_EQ(zone->driveButton()->get_label(), "From Google Drive");
    refuse = true;
    zone->driveButton()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(snackbars->currentMessage(), "Could not open Google Drive.");
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(trail, (std::vector<std::string>{"open callback"}));

    refuse = false;
    trail.clear();
    snackbars->hideCurrentSnackbar();
    viewtest::settle(loop);
    result.capped = true;
    result.skipped = 2;
    CeCaptureFile f;
    f.name = "drive.pdf";
    result.files = {f};
    zone->driveButton()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(asked, (std::vector<std::size_t>{100, 100}));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(names(started[0]), (std::vector<std::string>{"drive.pdf"}));
    EXPECT_EQ(started[0].method, "file");
    EXPECT_EQ(trail, (std::vector<std::string>{"open callback", "capture with files"}));
    EXPECT_EQ(snackbars->currentMessage().rfind("Added the first ", 0), 0u) << snackbars->currentMessage();
}

class CeDropZoneOffTest : public CeDropZoneTest {
protected:
    void SetUp() override {
        frontDoor = false;
        CeDropZoneTest::SetUp();
    }
};

TEST_F(CeDropZoneOffTest, WithTheFrontDoorOffTheZoneTakesNoSpace) {
    mount();
    EXPECT_FALSE(zone->zoneShown());
    EXPECT_FALSE(zone->get_visible());
    EXPECT_FALSE(zone->area()->get_mapped());
    EXPECT_LE(zone->get_allocated_height(), 1);
}

}  // namespace
}  // namespace quorvane
