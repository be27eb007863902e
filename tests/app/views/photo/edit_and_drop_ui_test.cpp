// The edit view, its filter page, the staged-file image and the drop
// targets, in a window with a navigator, a dialog host and a snackbar host.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <filesystem>
#include <fstream>

#include "app/utils/temporary_files.h"
#include "app/views/photo/composer_image_drop_target.h"
#include "app/views/photo/edit_image_view.h"
#include "app/views/photo/filter_page.h"
#include "app/views/photo/photo_drop_scope.h"
#include "app/views/photo/staged_file_image.h"
#include "app/views/photo/staging_dev_page.h"
#include "app/views/photo/uploader_controller.h"
#include "platform/image/image_codec.h"
#include "platform/image/image_jobs.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/file_drop.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/photo/uploader_test_doubles.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/image/image_fixtures.h"

using quorvane::PickedFile;
namespace fs = std::filesystem;

namespace {

// The centre of a widget in its window's coordinates.
std::pair<double, double> editDropCentre(Gtk::Widget& w) {
    int x = 0, y = 0;
    w.translate_coordinates(*w.get_toplevel(), w.get_allocated_width() / 2, w.get_allocated_height() / 2, x, y);
    return {x, y};
}

void editDropAt(Gtk::Widget& w, platform::WindowFileDrop::Kind kind, std::vector<std::string> paths = {}) {
    auto [x, y] = editDropCentre(w);
    platform::WindowFileDrop d;
    d.kind = kind;
    d.x = x;
    d.y = y;
    d.paths = std::move(paths);
    platform::deliverWindowFileDrop(d);
}

class EditAndDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        quorvane::viewtest::startGtk();
        dir = fs::temp_directory_path() / ("edit-drop-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::imagingCapabilityProbeProvider.overrideWithValue(
            quorvane::ImagingCapabilityAnswer::off));
        quorvane::UploaderServices s = doubles.services();
        // The real decode and the real filter page.
        s.decodeForFilter = [](quorvane::ImageBytes bytes, int width) {
            return platform::image::decodeRgbaAtWidthAsync(std::move(bytes), width)
                .then([](std::optional<platform::image::RgbaImage> image) {
                    std::optional<quorvane::FilterPickerRequest> r;
                    if (!image) return r;
                    r.emplace();
                    r->width = image->width;
                    r->height = image->height;
                    r->rgba = image->pixels;
                    return r;
                });
        };
        s.pickFilter = quorvane::pickFilterOnEditView;
        o.overrides.push_back(quorvane::uploaderServicesProvider.overrideWithValue(s));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        keep = platform::listen(*container, quorvane::uploaderControllerProvider,
                                [](const quorvane::UploaderState*, const quorvane::UploaderState&) {});
        platform::RouterConfig cfg;
        cfg.routes = {platform::GoRoute{
            .path = "/", .builder = [this](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                home = Gtk::make_managed<quorvane::StagingDevPage>(container.get());
                return home;
            }}};
        router = platform::Router::create(cfg);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(720, 600);
        host = Gtk::make_managed<platform::SnackbarHost>();
        overlay = Gtk::make_managed<platform::OverlayHost>();
        window->add(*host);
        host->add(*overlay);
        overlay->add(*platform::createNavigator(router));
        window->show_all();
        quorvane::viewtest::runUntil(loop, [&] { return home != nullptr && home->get_mapped(); });
    }
    void TearDown() override {
        window.reset();
        keep.close();
        container.reset();
        quorvane::viewtest::settle(loop);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::shared_ptr<quorvane::UploaderController> controller() {
        return platform::notifier(*container, quorvane::uploaderControllerProvider);
    }
    std::string writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path.string();
    }
    template <class W = Gtk::Widget>
    W* find(const std::string& name) {
        auto all = quorvane::viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : dynamic_cast<W*>(all[0]);
    }
    void stage(std::vector<std::string> paths) {
        std::vector<PickedFile> files;
        for (auto& p : paths) files.push_back(PickedFile::onDisk(p, std::string("image/jpeg"), fs::file_size(p)));
        auto f = controller()->uploadMedia(false, std::move(files));
        quorvane::viewtest::settle(loop);
    }

    platform::TestEventLoop loop;
    quorvane::testing::StagingDoubles doubles{loop};
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription keep;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* host = nullptr;
    platform::OverlayHost* overlay = nullptr;
    quorvane::StagingDevPage* home = nullptr;
    fs::path dir;
};

TEST(PhotoDropScopeState, ANewerHandlerSurvivesTheOlderOnesDetach) {
    auto state = std::make_shared<quorvane::PhotoDropScopeState>();
    std::vector<std::string> heard;
    auto detachFirst = state->attach([&](const auto&) { heard.push_back("first"); });
    auto detachSecond = state->attach([&](const auto&) { heard.push_back("second"); });
    detachFirst();
    state->setDragging(true);
    state->handleDrop({});
    EXPECT_EQ(heard, std::vector<std::string>{"second"});
    EXPECT_FALSE(state->dragging());
    detachSecond();
    EXPECT_FALSE(state->hasHandler());
    state.reset();
    detachFirst();  // after the state went: nothing to do, nothing touched
}

TEST_F(EditAndDropTest, DropsReachTheHandlerInOrderAndAreIgnoredUnderADialog) {
    auto state = quorvane::PhotoDropScope::maybeOf(*find("staging-dev-rows"));
    ASSERT_TRUE(state);
    std::vector<std::vector<std::string>> drops;
    auto detach = state->attach([&](const std::vector<quorvane::DroppedItem>& items) {
        std::vector<std::string> paths;
        for (const auto& i : items) paths.push_back(i.file.path + (i.isFolder ? "/" : ""));
        drops.push_back(paths);
    });
    const std::string text = writeFile(dir / "notes.txt", {'h', 'i'});
    const std::string photo = writeFile(dir / "a.jpg", quorvane::testing::splitJpeg(40, 30));
    editDropAt(*home->scope(), platform::WindowFileDrop::Kind::entered);
    EXPECT_TRUE(state->dragging());
    editDropAt(*home->scope(), platform::WindowFileDrop::Kind::dropped, {text, photo, dir.string()});
    EXPECT_FALSE(state->dragging());
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0], (std::vector<std::string>{text, photo, dir.string() + "/"})) << "unfiltered, in order";

    auto* cover = Gtk::make_managed<Gtk::Label>("a dialog");
    auto close = overlay->pushLayer(*cover, {});
    quorvane::viewtest::settle(loop);
    editDropAt(*home->scope(), platform::WindowFileDrop::Kind::entered);
    EXPECT_TRUE(state->dragging());
    editDropAt(*home->scope(), platform::WindowFileDrop::Kind::dropped, {photo});
    EXPECT_EQ(drops.size(), 1u) << "a drop under a dialog is ignored";
    EXPECT_FALSE(state->dragging()) << "and the highlight is cleared";
    close();
    detach();
}

TEST_F(EditAndDropTest, AFolderOf45ImagesStagesThirtyWithTheCappedMessage) {
    const auto jpeg = quorvane::testing::splitJpeg(8, 8);
    for (int i = 0; i < 45; ++i) writeFile(dir / "batch" / ("p" + std::to_string(i) + ".jpg"), jpeg);
    writeFile(dir / "batch" / "readme.txt", {'x'});
    editDropAt(*home->scope(), platform::WindowFileDrop::Kind::dropped, {(dir / "batch").string()});
    ASSERT_TRUE(quorvane::viewtest::runUntil(loop, [&] { return !controller()->state().files.empty(); }));
    EXPECT_EQ(controller()->state().files.size(), 30u);
    EXPECT_EQ(host->currentMessage(), "Added the first 30 of 45 photos. Drop the rest in another batch.");
    EXPECT_NE(find("staging-dev-row-29"), nullptr);
    quorvane::viewtest::paintFrames(*window, loop, 3);
    quorvane::viewtest::screenshotIfAsked(*window, "staging-dev-capped-drop");
}

TEST_F(EditAndDropTest, TheComposerTakesTheFirstPhotoAndRefusesOtherFiles) {
    auto* target = find<quorvane::ComposerImageDropTarget>("composer-image-drop-target");
    ASSERT_NE(target, nullptr);
    const std::string text = writeFile(dir / "letter.txt", {'h', 'i'});
    std::vector<std::string> photos;
    for (const char* n : {"x.jpg", "y.png", "z.jpg"}) photos.push_back(writeFile(dir / n, {'j'}));

    editDropAt(*target, platform::WindowFileDrop::Kind::entered);
    EXPECT_TRUE(target->highlighted());
    EXPECT_FALSE(home->scope()->state()->dragging()) << "the innermost target hears the drag";
    editDropAt(*target, platform::WindowFileDrop::Kind::dropped, {text});
    EXPECT_FALSE(target->highlighted());
    EXPECT_EQ(host->currentMessage(), quorvane::kComposerDropNotPhotoText);
    EXPECT_EQ(home->composerAttachment(), "");

    host->removeCurrentSnackbar();
    editDropAt(*target, platform::WindowFileDrop::Kind::dropped, photos);
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(home->composerAttachment(), "x.jpg");
    EXPECT_EQ(host->currentMessage(), quorvane::kComposerDropFirstPhotoText);
}

TEST_F(EditAndDropTest, StagedFileImageReadsThroughTheHandleWhenThePathIsNotOnDisk) {
    const auto jpeg = quorvane::testing::splitJpeg(60, 40);
    auto* box = find<Gtk::Box>("staging-dev-rows");
    auto* fromMemory = Gtk::make_managed<quorvane::StagedFileImage>(
        PickedFile::inMemory((dir / "gone.jpg").string(), jpeg, std::string("image/jpeg")));
    std::string seen;
    auto* missing = Gtk::make_managed<quorvane::StagedFileImage>(PickedFile::onDisk((dir / "nowhere.jpg").string()),
                                                                 quorvane::StagedImageFit::cover, false,
                                                                 [&](const std::string& error) {
                                                                     seen = error;
                                                                     return Gtk::make_managed<Gtk::Label>("broken");
                                                                 });
    box->pack_start(*fromMemory, Gtk::PACK_SHRINK);
    box->pack_start(*missing, Gtk::PACK_SHRINK);
    box->show_all();
    ASSERT_TRUE(quorvane::viewtest::runUntil(loop, [&] {
        return fromMemory->shown() != quorvane::StagedFileImage::Shown::loading &&
               missing->shown() != quorvane::StagedFileImage::Shown::loading;
    }));
    EXPECT_EQ(fromMemory->shown(), quorvane::StagedFileImage::Shown::image);
    EXPECT_EQ(missing->shown(), quorvane::StagedFileImage::Shown::error);
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(missing->error(), seen);

    // Another file: what was shown goes at once; a late read is dropped.
    const std::string onDisk = writeFile(dir / "here.jpg", jpeg);
    missing->setFile(PickedFile::onDisk(onDisk));
    EXPECT_EQ(missing->shown(), quorvane::StagedFileImage::Shown::loading);
    EXPECT_TRUE(missing->error().empty());
    ASSERT_TRUE(quorvane::viewtest::runUntil(
        loop, [&] { return missing->shown() != quorvane::StagedFileImage::Shown::loading; }));
    EXPECT_EQ(missing->shown(), quorvane::StagedFileImage::Shown::image);
}

TEST_F(EditAndDropTest, TheEditPageOffersAnnotateAndFilterAndFiltersThePhotoFoundByPath) {
    const auto jpeg = quorvane::testing::splitJpeg(320, 240);
    stage({writeFile(dir / "one.jpg", jpeg), writeFile(dir / "two.jpg", jpeg)});
    ASSERT_NE(find("staging-dev-edit-1"), nullptr);
    find<Gtk::Button>("staging-dev-edit-1")->clicked();
    ASSERT_TRUE(quorvane::viewtest::runUntil(loop, [&] { return find("edit-image-view") != nullptr; }));
    EXPECT_EQ(find<Gtk::Label>("edit-image-title")->get_text(), "Edit Image");
    EXPECT_NE(find("edit-image-annotate"), nullptr);
    EXPECT_NE(find("edit-image-filter"), nullptr);
    EXPECT_EQ(find("edit-image-crop"), nullptr) << "no crop control on the desktop";
    auto* image = find<quorvane::StagedFileImage>("staged-file-image");
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(quorvane::viewtest::runUntil(
        loop, [&] { return image->shown() == quorvane::StagedFileImage::Shown::image; }));
    quorvane::viewtest::paintFrames(*window, loop, 3);
    quorvane::viewtest::screenshotIfAsked(*window, "edit-image-view");

    find<Gtk::Button>("edit-image-filter")->clicked();
    ASSERT_TRUE(quorvane::viewtest::runUntil(loop, [&] {
        auto* mono = find<Gtk::Button>("filter-preset-mono");
        return mono && mono->get_sensitive();
    }));
    EXPECT_EQ(find<Gtk::Label>("filter-page-title")->get_text(), "two.jpg");
    find<Gtk::Button>("filter-preset-mono")->clicked();
    quorvane::viewtest::paintFrames(*window, loop, 3);
    quorvane::viewtest::screenshotIfAsked(*window, "filter-page-mono");
    // The photo moves while the page is open: the filter lands on it still.
    controller()->reorderFile(1, 0);
    find<Gtk::Button>("filter-page-apply")->clicked();
    ASSERT_TRUE(quorvane::viewtest::runUntil(
        loop, [&] { return controller()->state().files[0]->name().rfind("filter_", 0) == 0; }));
    const auto& files = controller()->state().files;
    EXPECT_EQ(files[1]->name(), "one.jpg");
    EXPECT_EQ(fs::path(files[0]->path).parent_path().string(), quorvane::temporaryDirectory());
    auto rgba = platform::image::decodeRgbaAtWidth(files[0]->readBytes(), 320);
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->width, 320);
    for (int at : {0, 1000, 40000}) {
        const auto* p = &rgba->pixels[static_cast<std::size_t>(at) * 4];
        EXPECT_NEAR(p[0], p[1], 3);
        EXPECT_NEAR(p[1], p[2], 3);
    }
    EXPECT_NE(find("edit-image-view"), nullptr) << "back on the edit page";
}

TEST_F(EditAndDropTest, TheEditPageShowsTheLoadingScreenWhileAnEditRuns) {
    const auto jpeg = quorvane::testing::splitJpeg(120, 90);
    stage({writeFile(dir / "one.jpg", jpeg)});
    find<Gtk::Button>("staging-dev-edit-0")->clicked();
    ASSERT_TRUE(quorvane::viewtest::runUntil(loop, [&] { return find("edit-image-title") != nullptr; }));
    quorvane::AnnotationDrawing drawing;
    auto saving = controller()->saveAnnotatedImage(drawing, 0);
    quorvane::viewtest::settle(loop, 2);
    ASSERT_EQ(doubles.composites.size(), 1u);
    EXPECT_EQ(find("edit-image-title"), nullptr);
    doubles.composites[0]->promise.setValue(std::nullopt);
    quorvane::viewtest::settle(loop);
    EXPECT_NE(find("edit-image-title"), nullptr);
}

TEST(FilterRendering, LooksChangeTheColoursAsNamedAndTurnThePhotoUpright) {
    const auto jpeg = quorvane::testing::withPhoneMetadata(quorvane::testing::splitJpeg(200, 100), 6);
    auto warm = quorvane::renderFilteredJpeg(jpeg, quorvane::FilterPreset::warm);
    auto cool = quorvane::renderFilteredJpeg(jpeg, quorvane::FilterPreset::cool);
    ASSERT_TRUE(warm && cool);
    auto w = platform::image::decodeRgbaAtWidth(*warm, 400);
    auto c = platform::image::decodeRgbaAtWidth(*cool, 400);
    ASSERT_TRUE(w && c);
    EXPECT_EQ(w->width, 100) << "turned upright";
    EXPECT_EQ(w->height, 200);
    long warmth = 0, coolness = 0;
    for (std::size_t i = 0; i < w->pixels.size(); i += 4) {
        warmth += w->pixels[i] - w->pixels[i + 2];
        coolness += c->pixels[i] - c->pixels[i + 2];
    }
    EXPECT_GT(warmth, coolness);
    EXPECT_FALSE(quorvane::renderFilteredJpeg({'n', 'o'}, quorvane::FilterPreset::mono));
    const quorvane::ImageBytes rgba(4 * 4 * 4, 200);
    EXPECT_EQ(quorvane::renderFilteredRgba(rgba, 4, 4, quorvane::FilterPreset::vivid).size(), rgba.size());
    EXPECT_TRUE(quorvane::renderFilteredRgba(rgba, 5, 4, quorvane::FilterPreset::vivid).empty());
}

}  // namespace
