// The create-case photo strip in a page with a drop scope, over the real
// staging controller: what it shows for none, one and several photos, the
// source sheet, drops (capped, non-photos, the same file twice), the drag
// highlight, and reordering by a held drag and by the keyboard.
#include <gdk/gdkkeysyms.h>

#include "app/services/import/cloud_file_sources.h"
#include "app/views/cases/components/photo_tile.h"
#include "app/views/cases/create/case_photo_picker.h"
#include "app/views/cases/create/case_photo_strip.h"
#include "app/views/cases/create/media_source_sheet.h"
#include "app/views/cases/create/photo_staging.h"
#include "app/views/photo/photo_drop_scope.h"
#include "platform/ui/file_drop.h"
#include "tests/app/views/cases/components/photo_views_fixture.h"

using namespace quorvane;
using namespace quorvane::phototest;

namespace {

class FakePicker : public CasePhotoPicker {
public:
    platform::Future<std::vector<PickedFile>> pickGallery() override {
        ++galleryPicks;
        return platform::makeReadyFuture(next);
    }
    platform::Future<std::optional<PickedFile>> pickCamera() override {
        return platform::makeReadyFuture(std::optional<PickedFile>());
    }
    std::vector<PickedFile> next;
    int galleryPicks = 0;
};

class CasePhotoStripTest : public PhotoViewsTest {
protected:
    void SetUp() override {
        picker = std::make_shared<FakePicker>();
        open(
            [this](platform::ProviderContainer& c) {
                auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
                page->set_border_width(16);
                strip = Gtk::make_managed<CasePhotoStrip>(c, std::nullopt);
                page->pack_start(*strip, Gtk::PACK_SHRINK);
                scope = Gtk::make_managed<PhotoDropScope>(*page);
                scope->show_all();
                return scope;
            },
            false, {casePhotoPickerProvider.overrideWithValue(std::shared_ptr<CasePhotoPicker>(picker))}, 900, 600);
    }
    void dropAt(platform::WindowFileDrop::Kind kind, std::vector<std::string> paths = {}) {
        int x = 0, y = 0;
        scope->translate_coordinates(*window, scope->get_allocated_width() / 2, scope->get_allocated_height() / 2, x, y);
        platform::WindowFileDrop d;
        d.kind = kind;
        d.x = x;
        d.y = y;
        d.paths = std::move(paths);
        platform::deliverWindowFileDrop(d);
        settle();
    }
    std::string title() { return find<Gtk::Label>("case-photo-strip-count")->get_text(); }
    std::vector<std::string> stagedPaths() {
        std::vector<std::string> out;
        for (const auto& f : state().files) out.push_back(f->path);
        return out;
    }

    std::shared_ptr<FakePicker> picker;
    CasePhotoStrip* strip = nullptr;
    PhotoDropScope* scope = nullptr;
};

TEST_F(CasePhotoStripTest, TitleTilesAndHintsForNoneOneAndSeveralPhotos) {
    EXPECT_EQ(title(), "Photos");
    auto* add = find<Gtk::Button>("case-photo-strip-add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(accessibleName(*add), "Add photos from your library");
    EXPECT_TRUE(hasLabel(add, "Add photos"));
    auto* more = find<Gtk::Button>("case-photo-strip-more");
    EXPECT_EQ(accessibleName(*more), "More photo sources: monitor or film, and files");
    EXPECT_EQ(find("case-photo-strip-camera"), nullptr) << "no camera on the desktop";
    EXPECT_EQ(find<Gtk::Label>("case-photo-strip-drop-hint")->get_text(), "Or drag photos here");
    EXPECT_EQ(find("case-photo-strip-reorder-hint"), nullptr);
    EXPECT_NE(find("no-phi-picker-hint"), nullptr);
    EXPECT_NE(find("case-photo-strip"), nullptr);
    shot("case-photo-strip-empty");

    stageJpegs(1);
    EXPECT_EQ(title(), "Photos (1)");
    EXPECT_EQ(find("case-photo-strip-drop-hint"), nullptr);
    EXPECT_EQ(find<Gtk::Button>("case-photo-strip-add")->get_tooltip_text(), "Add photos from your library");
    EXPECT_EQ(find<Gtk::Button>("case-photo-strip-more")->get_tooltip_text(),
              "More photo sources: camera, monitor or film, and files");
    EXPECT_EQ(find("case-photo-strip-reorder-hint"), nullptr) << "no reorder hint for one photo";
    EXPECT_NE(find("photo-tile-0"), nullptr);

    stageJpegs(2);
    EXPECT_EQ(title(), "Photos (3)");
    auto* hint = find<Gtk::Label>("case-photo-strip-reorder-hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->get_text(), "Drag to reorder");
    EXPECT_EQ(count("photo-tile-2"), 1);
    shot("case-photo-strip-three");
}

TEST_F(CasePhotoStripTest, TheSourceSheetListsGalleryAndFilesOnlyAndGalleryPicks) {
    click("case-photo-strip-more");
    auto* sheet = find<MediaSourceBottomSheet>("media-source-sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titles(), (std::vector<std::string>{"Gallery", "Files"}));
    EXPECT_NE(find("media-source-native_files"), nullptr);
    EXPECT_EQ(find("media-source-screen-capture"), nullptr);
    EXPECT_LE(sheet->get_allocated_height(), MediaSourceBottomSheet::kMaxHeight);
    shot("media-source-sheet");
    picker->next = {PickedFile::onDisk(writeJpeg("picked.jpg"))};
    Gtk::Button* gallery = nullptr;
    std::function<void(Gtk::Widget*)> look = [&](Gtk::Widget* w) {
        if (auto* b = dynamic_cast<Gtk::Button*>(w); b && accessibleName(*b) == "Gallery") gallery = b;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (auto* ch : c->get_children()) look(ch);
    };
    look(sheet);
    ASSERT_NE(gallery, nullptr);
    gallery->clicked();
    ASSERT_TRUE(until([&] { return state().files.size() == 1u; }));
    EXPECT_EQ(picker->galleryPicks, 1);
    EXPECT_EQ(find("media-source-sheet"), nullptr) << "the sheet closed with its choice";
}

TEST_F(CasePhotoStripTest, DraggingOverTheWindowHighlightsTheStrip) {
    auto* box = find("case-photo-strip");
    dropAt(platform::WindowFileDrop::Kind::entered);
    EXPECT_TRUE(strip->dragging());
    EXPECT_TRUE(box->get_style_context()->has_class("dragging"));
    EXPECT_EQ(find<Gtk::Label>("case-photo-strip-drop-hint")->get_text(), "Drop photos to add");
    shot("case-photo-strip-dragging");
    dropAt(platform::WindowFileDrop::Kind::exited);
    EXPECT_FALSE(strip->dragging());
    EXPECT_FALSE(box->get_style_context()->has_class("dragging"));
    EXPECT_EQ(find<Gtk::Label>("case-photo-strip-drop-hint")->get_text(), "Or drag photos here");
}

TEST_F(CasePhotoStripTest, ADropOfFortyImagesStagesThirtyWithTheCappedWarning) {
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) paths.push_back(writeJpeg("many/p" + std::to_string(i) + ".jpg", 16 + i, 12));
    dropAt(platform::WindowFileDrop::Kind::dropped, paths);
    ASSERT_TRUE(until([&] { return state().files.size() == 30u; }));
    EXPECT_EQ(host->currentMessage(), "Added the first 30 of 40 photos. Drop the rest in another batch.");
    EXPECT_EQ(title(), "Photos (30)");
}

TEST_F(CasePhotoStripTest, OnlyNonImagesWarnForThreeSecondsAndAnEmptyDropSaysNothing) {
    const std::string text = writeBytes("notes.txt", {'h', 'i'});
    dropAt(platform::WindowFileDrop::Kind::dropped, {text});
    ASSERT_TRUE(until([&] { return host->currentMessage() == kOnlyPhotosText; }));
    EXPECT_TRUE(state().files.empty());
    loop.advance(std::chrono::milliseconds(2900));
    settle();
    EXPECT_EQ(host->currentMessage(), kOnlyPhotosText);
    loop.advance(std::chrono::milliseconds(200));
    settle();
    EXPECT_EQ(host->currentMessage(), "");
    dropAt(platform::WindowFileDrop::Kind::dropped, {});
    settle();
    EXPECT_EQ(host->currentMessage(), "");
}

TEST_F(CasePhotoStripTest, TheSameFileTwiceIsStagedOnceAndAgainAfterItsRemoval) {
    const std::string a = writeJpeg("a.jpg");
    dropAt(platform::WindowFileDrop::Kind::dropped, {a, a});
    ASSERT_TRUE(until([&] { return state().files.size() == 1u; }));
    settle();
    EXPECT_EQ(state().files.size(), 1u) << "twice in one drop: once";
    // The same content under another folder and another case of name.
    const std::string copy = writeBytes("other/A.JPG", quorvane::testing::splitJpeg(64, 48));
    dropAt(platform::WindowFileDrop::Kind::dropped, {copy});
    settle();
    EXPECT_EQ(state().files.size(), 1u);
    EXPECT_EQ(host->currentMessage(), "") << "a known photo is skipped silently";
    EXPECT_EQ(strip->dropMemory().keys.size(), 1u);

    controller()->removeFile(state().files[0]);
    settle();
    dropAt(platform::WindowFileDrop::Kind::dropped, {a});
    ASSERT_TRUE(until([&] { return state().files.size() == 1u; }));
}

TEST_F(CasePhotoStripTest, MovingTheCoverByAHeldDragKeepsItTheCover) {
    stageJpegs(3);
    const auto before = stagedPaths();
    ASSERT_EQ(state().primaryFileIndex, 0);
    auto& items = strip->items();
    // Laid out for its three photos before the drag measures where the last
    // lies (thumbnails a test before left in memory show at once).
    quorvane::viewtest::paintFrames(*window, loop, 2);
    ASSERT_TRUE(items.pickUp(before[0]));
    EXPECT_TRUE(items.dragging());
    Gtk::Widget* last = items.itemWidget(before[2]);
    int x = 0, y = 0;
    last->translate_coordinates(items, last->get_allocated_width() / 2 + 10, last->get_allocated_height() / 2, x, y);
    items.dragTo(x, y);
    items.drop();
    settle();
    EXPECT_EQ(stagedPaths(), (std::vector<std::string>{before[1], before[2], before[0]}));
    EXPECT_EQ(state().primaryFileIndex, 2) << "the cover moved with its photo";
    auto* moved = dynamic_cast<PhotoTile*>(items.itemWidget(before[0]));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->index(), 2);
    EXPECT_TRUE(moved->isCover());
    EXPECT_EQ(moved->button().get_name(), "photo-tile-semantics-2");
}

TEST_F(CasePhotoStripTest, CtrlShiftArrowsMoveTheFocusedPhoto) {
    stageJpegs(3);
    const auto before = stagedPaths();
    auto* first = dynamic_cast<PhotoTile*>(strip->items().itemWidget(before[0]));
    ASSERT_NE(first, nullptr);
    window->present();
    first->button().grab_focus();
    settle();
    viewtest::sendKey(*window, loop, GDK_KEY_Right, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    EXPECT_EQ(stagedPaths(), (std::vector<std::string>{before[1], before[0], before[2]}));
    EXPECT_TRUE(first->button().has_focus()) << "the moved photo keeps the focus";
    EXPECT_EQ(state().primaryFileIndex, 1);
    viewtest::sendKey(*window, loop, GDK_KEY_Left, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    viewtest::sendKey(*window, loop, GDK_KEY_Left, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    EXPECT_EQ(stagedPaths(), before) << "at the start it stays";
    EXPECT_EQ(accessibleName(first->button()), "Case photo 1 of 3, no stage tagged, cover photo");
}

}  // namespace
