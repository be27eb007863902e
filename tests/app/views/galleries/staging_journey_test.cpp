// The photo views in the application's window, the app wired as the start-up
// wires it, against the local backend program: the demo member signs in on
// the login page, opens "/dev/staging", drops photos on the create-case
// strip, makes one the cover in its detail sheet, removes one and takes it
// back, then opens the seeded case's gallery, moves a photo and saves. The
// names assistive technology reads are checked on the way.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <filesystem>
#include <fstream>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/cases/components/photo_tile.h"
#include "app/views/cases/create/case_photo_strip.h"
#include "app/views/galleries/gallery_page.h"
#include "app/views/photo/staging_dev_page.h"
#include "app/views/photo/uploader_controller.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "devserver/areas/postable/posts_api.h"
#include "platform/state/providers.h"
#include "platform/ui/file_drop.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/file_drop_support.h"
#include "tests/devserver/devserver_session.h"
#include "tests/platform/image/image_fixtures.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

std::string atkName(Gtk::Widget& w) {
    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(w.gobj()));
    const char* n = a ? atk_object_get_name(a) : nullptr;
    return n ? n : "";
}

Gtk::Button* buttonNamed(Gtk::Widget* root, const std::string& label) {
    if (!root) return nullptr;
    if (auto* b = dynamic_cast<Gtk::Button*>(root); b && (b->get_label() == label || atkName(*b) == label)) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* found = buttonNamed(child, label)) return found;
    return nullptr;
}

class StagingJourneyTest : public ProgramJourneyTest {
protected:
    std::shared_ptr<UploaderController> controller() {
        return platform::notifier(*container, uploaderControllerProvider);
    }
    void shot(const std::string& name) {
        viewtest::paintFrames(*window, loop, 2);
        viewtest::screenshotIfAsked(*window, name);
    }
    std::string writeJpeg(const std::string& name, int w) {
        const std::string path = dir + "/" + name;
        const auto jpeg = quorvane::testing::splitJpeg(w, w * 3 / 4);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
        return path;
    }
};

TEST_F(StagingJourneyTest, DropCoverRemoveUndoThenReorderTheSeededGallery) {
    wireAsTheStartUp();
    openTheApp(1280, 860);
    ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
    shot("journey-signed-in");

    AppRouter::authenticatedRouterConfig(*container)->go("/dev/staging");
    ASSERT_TRUE(waitFor([&] { return onScreen("staging-dev-page") != nullptr; }));
    auto* page = dynamic_cast<StagingDevPage*>(onScreen("staging-dev-page"));
    page->showSection("strip");
    ASSERT_TRUE(waitFor([&] { return onScreen("case-photo-strip") != nullptr; }));
    auto* add = dynamic_cast<Gtk::Button*>(onScreen("case-photo-strip-add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(atkName(*add), "Add photos from your library");

    // Three photos dropped on the window over the strip.
    std::vector<std::string> paths{writeJpeg("chairside.jpg", 320), writeJpeg("occlusal.jpg", 300),
                                   writeJpeg("buccal.jpg", 280)};
    Gtk::Widget* strip = onScreen("case-photo-strip");
    viewtest::dropFilesOn(*strip, 20, 20, paths, [&] { viewtest::settle(loop, 2); });
    ASSERT_TRUE(waitFor([&] { return onScreen("photo-tile-2") != nullptr; }));
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(onScreen("case-photo-strip-count"))->get_text(), "Photos (3)");
    auto* tile1 = dynamic_cast<PhotoTile*>(onScreen("photo-tile-1"));
    ASSERT_NE(tile1, nullptr);
    EXPECT_NE(atkName(tile1->annotateButton()), "");
    // The local backend previews every photo, so the label may end in ", enhanced".
    EXPECT_EQ(atkName(tile1->button()).rfind("Case photo 2 of 3, no stage tagged", 0), 0u) << atkName(tile1->button());
    shot("journey-strip-dropped");
    ThemeStyle::instance().apply(Brightness::dark, false);
    shot("journey-strip-dark");
    page->showSection("uploader-case");
    ASSERT_TRUE(waitFor([&] { return onScreen("image-box-stored-2") != nullptr && onScreen("photo-tile-2") != nullptr; }));
    shot("journey-uploader-dark");
    ThemeStyle::instance().apply(Brightness::light, false);
    shot("journey-uploader-light");
    page->showSection("strip");
    ASSERT_TRUE(waitFor([&] { return onScreen("case-photo-strip") != nullptr; }));

    // The cover, from the photo's detail sheet.
    tile1->button().clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen("photo-detail-sheet") != nullptr; }));
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(onScreen("photo-detail-sheet-title"))->get_text(), "Photo 2 of 3");
    dynamic_cast<Gtk::Button*>(onScreen("photo-card-make-cover-1"))->clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen("photo-card-cover-badge-1") != nullptr; }));
    shot("journey-sheet-cover");
    dynamic_cast<Gtk::Button*>(onScreen("photo-detail-sheet-done"))->clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen("photo-detail-sheet") == nullptr; }));
    EXPECT_EQ(controller()->state().primaryFileIndex, 1);
    const std::string coverName = atkName(dynamic_cast<PhotoTile*>(onScreen("photo-tile-1"))->button());
    EXPECT_EQ(coverName.rfind("Case photo 2 of 3, no stage tagged, cover photo", 0), 0u) << coverName;

    // Remove the third and take it back.
    const std::string third = controller()->state().files[2]->path;
    dynamic_cast<PhotoTile*>(onScreen("photo-tile-2"))->button().clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen("photo-card-remove-2") != nullptr; }));
    dynamic_cast<Gtk::Button*>(onScreen("photo-card-remove-2"))->clicked();
    ASSERT_TRUE(waitFor([&] { return controller()->state().files.size() == 2u && onScreen("photo-detail-sheet") == nullptr; }));
    // The sheet's card shows it on the host above the sheet's layer.
    platform::SnackbarHost* host = nullptr;
    for (platform::SnackbarHost* h : {platform::SnackbarHost::of(*strip), platform::SnackbarHost::root()})
        if (h && !h->currentMessage().empty()) host = h;
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->currentMessage(), "Photo removed");
    Gtk::Button* undo = buttonNamed(host->currentWidget(), "Undo");
    ASSERT_NE(undo, nullptr);
    shot("journey-removed");
    undo->clicked();
    ASSERT_TRUE(waitFor([&] { return controller()->state().files.size() == 3u; }));
    EXPECT_EQ(controller()->state().files[2]->path, third);
    EXPECT_EQ(controller()->state().primaryFileIndex, 1);

    // The seeded case's gallery: move the first photo to the end and save.
    page->showSection("gallery");
    ASSERT_TRUE(waitFor([&] { return page->seededPhotos().size() == 3u; }));
    const std::string caseId = devserver::demoCaseId("crown-upper-molar");
    EXPECT_EQ(page->seededCaseId(), caseId);
    std::vector<std::string> before;
    for (const auto& p : page->seededPhotos()) before.push_back(p.id);
    dynamic_cast<Gtk::Button*>(onScreen("staging-dev-open-gallery"))->clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen("gallery-page") != nullptr; }));
    auto* gallery = dynamic_cast<GalleryPage*>(onScreen("gallery-page"));
    EXPECT_EQ(gallery->grid().columns(), 8);
    EXPECT_EQ(atkName(*onScreen("gallery-cell-0")).rfind("Case photo 1 of 3", 0), 0u);
    auto& grid = gallery->grid();
    viewtest::paintFrames(*window, loop, 2);
    ASSERT_TRUE(grid.pickUp(before[0]));
    Gtk::Widget* last = grid.itemWidget(before[2]);
    int x = 0, y = 0;
    last->translate_coordinates(grid, last->get_allocated_width() - 4, last->get_allocated_height() / 2, x, y);
    grid.dragTo(x, y);
    grid.drop();
    viewtest::settle(loop, 2);
    ASSERT_TRUE(gallery->updateButton().get_visible());
    EXPECT_EQ(atkName(*onScreen("gallery-cell-2")).rfind("Case photo 3 of 3", 0), 0u);
    shot("journey-gallery-moved");
    gallery->updateButton().clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen("gallery-page") == nullptr; }));
    auto answer = devserver_session::call(port, devserver_session::signIn(port), "GET", "/photos/parent/" + caseId);
    if (answer.is_object() && answer.contains("data")) answer = answer["data"];
    std::vector<std::pair<std::int64_t, std::string>> order;
    for (const auto& p : answer) order.emplace_back(p.value("displayOrder", std::int64_t(0)), p.value("id", ""));
    std::sort(order.begin(), order.end());
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].second, before[1]);
    EXPECT_EQ(order[1].second, before[2]);
    EXPECT_EQ(order[2].second, before[0]);
    shot("journey-gallery-saved");
}

}  // namespace
