// The Instagram import page in a real window over a fake download: the
// stages, the problem texts, selecting up to 30 posts, a batch with a post
// that cannot be read, the states of posts already in drafts or imported,
// the drafts waiting, leaving while a batch builds, and the keyboard.
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/config/root/root_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/import/instagram_import_service.h"
#include "app/utils/temporary_files.h"
#include "app/views/cases/import/instagram_import_page.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/image/image_fixtures.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

namespace vt = viewtest;
namespace fs = std::filesystem;
using Page = InstagramImportPage;

// A download held in memory: posts p0.. each with its images, or none.
class FakeDownload : public InstagramExport {
public:
    std::vector<InstagramExportPost> list;
    InstagramMediaFor media;
    std::map<std::string, InstagramBytes> bytes;
    bool closed = false;
    const std::vector<InstagramExportPost>& posts() const override { return list; }
    const InstagramMediaFor& mediaFor() const override { return media; }
    platform::Future<std::optional<InstagramBytes>> read(const std::string& name) override {
        auto it = bytes.find(name);
        if (it == bytes.end()) return platform::makeReadyFuture(std::optional<InstagramBytes>());
        return platform::makeReadyFuture(std::optional<InstagramBytes>(it->second));
    }
    void close() override { closed = true; }

    InstagramExportPost& add(std::string caption, int images = 1) {
        InstagramExportPost p;
        p.id = "p" + std::to_string(list.size());
        p.caption = std::move(caption);
        p.takenAt = platform::WallTime(std::chrono::seconds(1704103200 - static_cast<int>(list.size()) * 86400));
        for (int i = 0; i < images; ++i) {
            const std::string name = "media/posts/" + p.id + "_" + std::to_string(i) + ".jpg";
            p.images.push_back(name);
            media[p.id].push_back(name);
            bytes[name] = quorvane::testing::splitJpeg(40, 30);
        }
        list.push_back(p);
        return list.back();
    }
};

Gtk::Button* buttonLabelled(Gtk::Widget* root, const std::string& label) {
    if (!root) return nullptr;
    if (auto* b = dynamic_cast<Gtk::Button*>(root)) {
        const auto texts = vt::labelTextsUnder(b);
        if (std::find(texts.begin(), texts.end(), label) != texts.end()) return b;
    }
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Button* found = buttonLabelled(child, label)) return found;
    return nullptr;
}

bool holdsText(Gtk::Widget* root, const std::string& text) {
    const auto all = vt::labelTextsUnder(root);
    return std::find(all.begin(), all.end(), text) != all.end();
}

class InstagramImportPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        dir = fs::temp_directory_path() / ("ig-page-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
        container.reset();
        loop.runUntilIdle();
        fs::remove_all(dir);
        removeTemporaryFiles();
    }
    void open() {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(caseImportDraftsProvider.overrideWithValue(drafts));
        o.overrides.push_back(instagramV2EnabledProvider.overrideWith([this](platform::Ref) { return v2; }));
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(std::shared_ptr<platform::Preferences>(prefs)));
        o.overrides.push_back(currentUIDProvider.overrideWithValue(std::optional<std::string>("me")));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1440, 900);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        snackbars->add(*holder);
        host->add(*snackbars);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
        Page::Operations ops;
        ops.choose = [this]() -> platform::Future<std::vector<std::string>> {
            if (pickerFails) return platform::Future<std::vector<std::string>>::failed(
                std::make_exception_ptr(std::runtime_error("no portal")));
            return platform::makeReadyFuture(chosen);
        };
        ops.open = [this](std::vector<std::string>) -> platform::Future<std::shared_ptr<InstagramExport>> {
            if (problem)
                return platform::Future<std::shared_ptr<InstagramExport>>::failed(
                    std::make_exception_ptr(InstagramExportException(*problem)));
            return platform::makeReadyFuture(std::shared_ptr<InstagramExport>(download));
        };
        ops.build = [this](std::shared_ptr<InstagramExport>, InstagramExportPost post,
                           std::optional<std::string> label) -> platform::Future<std::optional<CaseImportDraft>> {
            built.push_back(post.id);
            if (hold) return held.emplace_back().future();
            if (unreadable.count(post.id)) return platform::makeReadyFuture(std::optional<CaseImportDraft>());
            return platform::makeReadyFuture(std::optional<CaseImportDraft>(draftOf(post, label)));
        };
        page = Gtk::make_managed<Page>(*container, std::move(ops), [this](std::optional<std::string> id) {
            closedWith = id;
            closedCount++;
        });
        holder->pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
        window->show_all();
        settle();
    }
    CaseImportDraft draftOf(const InstagramExportPost& post, std::optional<std::string> label) {
        // Staged where the draft builder stages: the session's import folder.
        const auto jpeg = quorvane::testing::splitJpeg(40, 30);
        const std::string name = "ig_1_" + post.id + "_" + std::to_string(++staged) + ".jpg";
        const auto saved = saveBytesToTemporaryFile(jpeg, name, kInstagramImportFolder, false);
        const std::string path = saved ? saved->path : std::string();
        CaseImportDraft d;
        d.id = "ig_1_" + post.id;
        d.source = CaseImportSource::instagramExport;
        d.files = {PickedFile::onDisk(path, std::string("image/jpeg"), jpeg.size())};
        d.caption = post.caption;
        d.label = std::move(label);
        d.fingerprint = post.fingerprint();
        return d;
    }
    void settle(int rounds = 6) {
        for (int i = 0; i < rounds; ++i) {
            vt::settle(loop, 2);
            loop.advance(std::chrono::milliseconds(5));
        }
        // The imaging workers' thumbnails.
        loop.runUntilIdle();
        vt::settle(loop, 2);
    }
    template <class W = Gtk::Widget>
    W* find(const std::string& name) {
        for (Gtk::Widget* w : vt::findAll(window.get(), name))
            if (auto* t = dynamic_cast<W*>(w)) return t;
        return nullptr;
    }
    void press(const std::string& key) {
        auto* b = find<Gtk::Button>(key);
        ASSERT_NE(b, nullptr) << key;
        b->clicked();
        settle();
    }
    void chooseDownload() {
        page->choose().ignore();
        settle();
        // The list builds the tiles its viewport shows once it is laid out.
        vt::paintFrames(*window, loop, 2);
        settle();
    }
    std::string createLabel() {
        auto* b = find<Gtk::Button>(Page::kCreateKey);
        const auto labels = vt::labelTextsUnder(b);
        return labels.empty() ? "" : labels.front();
    }
    void shot(const std::string& name) {
        vt::paintFrames(*window, loop, 2);
        vt::screenshotIfAsked(*window, name);
    }

    platform::TestEventLoop loop;
    std::shared_ptr<CaseImportDrafts> drafts = std::make_shared<CaseImportDrafts>();
    std::shared_ptr<quorvane::testing::MemoryPreferences> prefs = std::make_shared<quorvane::testing::MemoryPreferences>();
    std::shared_ptr<FakeDownload> download = std::make_shared<FakeDownload>();
    std::vector<std::string> chosen{"/downloads/instagram.zip"};
    bool pickerFails = false;
    std::optional<InstagramExportProblem> problem;
    std::set<std::string> unreadable;
    bool hold = false;
    std::vector<platform::Promise<std::optional<CaseImportDraft>>> held;
    std::vector<std::string> built;
    bool v2 = false;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    Gtk::Box* holder = nullptr;
    Page* page = nullptr;
    std::optional<std::string> closedWith;
    int closedCount = 0;
    int staged = 0;
    fs::path dir;
};

TEST_F(InstagramImportPageTest, TheIntroExplainsTheDownloadAndEachProblemHasItsText) {
    open();
    EXPECT_EQ(page->stage(), Page::Stage::intro);
    ASSERT_NE(find(Page::kChooseKey), nullptr);
    EXPECT_TRUE(holdsText(page, "From your Instagram download"));
    EXPECT_TRUE(holdsText(page, "3. Choose your Instagram account and \"Some of your information\", tick Content, and "
                                "set the format to JSON."));
    shot("instagram_import_intro");
    struct Row {
        InstagramExportProblem problem;
        std::string text;
    } rows[] = {
        {InstagramExportProblem::notInstagramExport,
         "That file doesn't look like an Instagram download. Pick the ZIP file Instagram emailed you a link to."},
        {InstagramExportProblem::htmlFormat,
         "This Instagram download is in HTML format. Request a new download and choose JSON as the format, then pick "
         "that file."},
        {InstagramExportProblem::noPosts,
         "No posts were found in this download. If Instagram split it into several ZIP files, pick all of them "
         "together."},
        {InstagramExportProblem::unreadable,
         "That file couldn't be opened as a ZIP. Download it from Instagram again and try once more."},
        {InstagramExportProblem::tooLarge,
         "This download is larger than Quorvane can open, or part of it looks damaged. Request a new download from "
         "Instagram with a shorter date range, then try again."},
        {InstagramExportProblem::tooManyEntries,
         "This download has too many files to open. Request a new download from Instagram with only Content ticked "
         "and a shorter date range."},
    };
    for (const Row& r : rows) {
        problem = r.problem;
        chooseDownload();
        EXPECT_EQ(page->stage(), Page::Stage::intro);
        EXPECT_EQ(page->errorText(), std::optional<std::string>(r.text));
        EXPECT_TRUE(holdsText(page, r.text)) << r.text;
    }
    shot("instagram_import_error");
    // Cancelling the dialog clears the error and changes nothing else.
    chosen.clear();
    chooseDownload();
    EXPECT_FALSE(page->errorText());
    EXPECT_EQ(page->stage(), Page::Stage::intro);
    pickerFails = true;
    chooseDownload();
    EXPECT_EQ(page->errorText(), std::optional<std::string>("Couldn't open the file picker. Try again."));
}

TEST_F(InstagramImportPageTest, SelectAllTakesTheFirstThirtyAndATapPastThemShowsTheCap) {
    for (int i = 0; i < 45; ++i) download->add("Post " + std::to_string(i));
    open();
    chooseDownload();
    ASSERT_EQ(page->stage(), Page::Stage::posts);
    EXPECT_TRUE(holdsText(page, "45 posts with photos"));
    EXPECT_EQ(createLabel(), "Select posts to import");
    EXPECT_FALSE(find<Gtk::Button>(Page::kCreateKey)->is_sensitive());
    press(Page::kSelectAllKey);
    EXPECT_EQ(page->selected().size(), 30u);
    EXPECT_TRUE(page->selected().count("p29") && !page->selected().count("p30"));
    EXPECT_EQ(createLabel(), "Create 30 drafts");
    EXPECT_TRUE(holdsText(find(Page::kSelectAllKey), "Clear"));
    shot("instagram_import_posts");
    window->resize(480, 900);
    settle();
    shot("instagram_import_posts_narrow");
    window->resize(1440, 900);
    settle();
    page->toggle("p40");
    settle();
    EXPECT_EQ(snackbars->currentMessage(),
              "You can import up to 30 posts at a time. Create those cases, then import more.");
    EXPECT_EQ(page->selected().size(), 30u);
    // A tile's tap toggles its post.
    auto* tile = find<MCard>(Page::postTileKey("p0"));
    ASSERT_NE(tile, nullptr);
    tile->params().onTap();
    settle();
    EXPECT_FALSE(page->selected().count("p0"));
    EXPECT_EQ(createLabel(), "Create 29 drafts");
    press(Page::kSelectAllKey);
    EXPECT_TRUE(page->selected().empty());
    page->toggle("p3");
    settle();
    EXPECT_EQ(createLabel(), "Create 1 draft");
}

TEST_F(InstagramImportPageTest, ABatchWithAnUnreadablePostOffersRetryAndMarksIt) {
    for (int i = 0; i < 3; ++i) download->add("Crown " + std::to_string(i));
    unreadable = {"p1"};
    open();
    chooseDownload();
    press(Page::kSelectAllKey);
    press(Page::kCreateKey);
    EXPECT_EQ(built, (std::vector<std::string>{"p0", "p1", "p2"}));
    EXPECT_EQ(page->stage(), Page::Stage::posts);
    EXPECT_EQ(drafts->drafts().size(), 2u);
    EXPECT_EQ(drafts->drafts()[0].label, std::optional<std::string>("Instagram post 1 of 3"));
    EXPECT_EQ(snackbars->currentMessage(), "2 ready, 1 could not be read.");
    EXPECT_EQ(page->failed(), (std::set<std::string>{"p1"}));
    EXPECT_TRUE(holdsText(find(Page::postTileKey("p1")), "Unreadable"));
    EXPECT_TRUE(holdsText(find("instagram-import-failed"), "1 post could not be read."));
    EXPECT_TRUE(holdsText(page, "Drafts to review (2)"));
    shot("instagram_import_batch_failed");
    // Retry from the snackbar: the failed post alone.
    unreadable.clear();
    built.clear();
    auto* retry = buttonLabelled(snackbars->currentWidget(), "Retry");
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    settle();
    EXPECT_EQ(built, (std::vector<std::string>{"p1"}));
    EXPECT_TRUE(page->failed().empty());
    EXPECT_EQ(snackbars->currentMessage(), "1 draft ready. Open one to review it and create the case.");
    EXPECT_EQ(drafts->drafts().size(), 3u);
}

TEST_F(InstagramImportPageTest, TheSecondVersionMarksPostsInDraftsAndImported) {
    v2 = true;
    download->add("Waiting");
    download->add("Done before");
    download->add("New");
    auto& video = download->add("Only in another part", 0);
    video.images = {"media/posts/elsewhere.jpg"};
    video.videoCount = 1;
    drafts->addAll({draftOf(download->list[0], std::string("Instagram post 1 of 1"))});
    const std::string fingerprint = download->list[1].fingerprint();
    prefs->setStringList(InstagramImportLedger::keyFor("me"), {InstagramImportLedger::hashOf(fingerprint)}).ignore();
    open();
    chooseDownload();
    EXPECT_TRUE(holdsText(find(Page::postTileKey("p0")), "In drafts"));
    EXPECT_TRUE(holdsText(find(Page::postTileKey("p1")), "Imported"));
    EXPECT_TRUE(holdsText(find(Page::postTileKey("p3")), "0 photos \xC2\xB7 Dec 2023 \xC2\xB7 1 video skipped \xC2\xB7 1 in another ZIP"));
    EXPECT_NEAR(find(Page::postTileKey("p3"))->get_opacity(), 0.55, 0.01);
    auto* check = find<Gtk::CheckButton>("instagram-import-check-p0");
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->is_sensitive()) << "a post in drafts cannot be selected";
    press(Page::kSelectAllKey);
    EXPECT_EQ(page->selected(), (std::set<std::string>{"p2"})) << "select all leaves out posts with a state";
    page->toggle("p0");
    settle();
    EXPECT_EQ(snackbars->currentMessage(), "This post is already waiting in your drafts.");
    page->toggle("p1");
    settle();
    EXPECT_TRUE(page->selected().count("p1")) << "an imported post can be selected by hand";
    shot("instagram_import_states");
}

TEST_F(InstagramImportPageTest, WithTheSecondVersionOffPostsHaveNoState) {
    download->add("Waiting");
    drafts->addAll({draftOf(download->list[0], std::nullopt)});
    open();
    chooseDownload();
    EXPECT_FALSE(holdsText(find(Page::postTileKey("p0")), "In drafts"));
    press(Page::kSelectAllKey);
    EXPECT_EQ(page->selected(), (std::set<std::string>{"p0"}));
}

TEST_F(InstagramImportPageTest, ADraftOpensWithItsIdAndDiscardingRemovesIt) {
    download->add("One");
    download->add("Two");
    drafts->addAll({draftOf(download->list[0], std::string("Instagram post 1 of 2")),
                    draftOf(download->list[1], std::string("Instagram post 2 of 2"))});
    open();
    EXPECT_TRUE(holdsText(page, "Drafts to review (2)"));
    EXPECT_TRUE(holdsText(page, "Instagram post 2 of 2"));
    press(Page::discardKey("ig_1_p0"));
    EXPECT_EQ(drafts->drafts().size(), 1u);
    EXPECT_TRUE(holdsText(page, "Drafts to review (1)"));
    press(Page::openKey("ig_1_p1"));
    EXPECT_EQ(closedWith, std::optional<std::string>("ig_1_p1"));
}

TEST_F(InstagramImportPageTest, TilesShowTheirDecodedThumbnailOrWhyNot) {
    download->add("Readable");
    download->add("Not an image");
    download->bytes[download->list[1].images[0]] = {1, 2, 3};
    download->add("Gone");
    download->bytes.erase(download->list[2].images[0]);
    open();
    chooseDownload();
    auto image = [&](const std::string& id) -> Gtk::Image* {
        std::function<Gtk::Image*(Gtk::Widget*)> first = [&](Gtk::Widget* w) -> Gtk::Image* {
            if (auto* i = dynamic_cast<Gtk::Image*>(w)) return i;
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children())
                    if (auto* found = first(child)) return found;
            return nullptr;
        };
        return first(find(Page::postTileKey(id)));
    };
    auto icon = [&](const std::string& id) {
        std::function<std::string(Gtk::Widget*)> first = [&](Gtk::Widget* w) -> std::string {
            if (auto* m = dynamic_cast<MIcon*>(w)) return m->iconName();
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children())
                    if (auto found = first(child); !found.empty()) return found;
            return {};
        };
        return first(find(Page::postTileKey(id)));
    };
    ASSERT_NE(image("p0"), nullptr);
    EXPECT_EQ(image("p0")->get_pixbuf()->get_width(), 76);
    EXPECT_EQ(image("p1"), nullptr);
    EXPECT_EQ(icon("p1"), "broken_image");
    EXPECT_EQ(icon("p2"), "image_not_supported");
    EXPECT_LE(page->thumbnailsHeld(), Page::kMaxThumbnails);
}

TEST_F(InstagramImportPageTest, CaptionsAreShownAsTheirOwnText) {
    download->add("<b>Crown</b> & bridge");
    download->add("");
    open();
    chooseDownload();
    EXPECT_TRUE(holdsText(find(Page::postTileKey("p0")), "<b>Crown</b> & bridge"));
    EXPECT_TRUE(holdsText(find(Page::postTileKey("p1")), "No caption"));
}

TEST_F(InstagramImportPageTest, LeavingWhileABatchBuildsDeletesWhatItStaged) {
    for (int i = 0; i < 3; ++i) download->add("Post " + std::to_string(i));
    open();
    chooseDownload();
    press(Page::kSelectAllKey);
    hold = true;
    press(Page::kCreateKey);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(page->stage(), Page::Stage::building);
    EXPECT_TRUE(holdsText(page, "Preparing drafts (0 of 3)"));
    // The first post's draft arrives with its staged photo; the page goes
    // while the second is built.
    const CaseImportDraft first = draftOf(download->list[0], std::nullopt);
    held[0].setValue(first);
    settle();
    EXPECT_TRUE(holdsText(page, "Preparing drafts (1 of 3)"));
    ASSERT_EQ(held.size(), 2u);
    ASSERT_TRUE(fs::exists(first.files[0].path));
    holder->remove(*page);
    delete page;
    page = nullptr;
    settle();
    EXPECT_FALSE(fs::exists(first.files[0].path)) << "the batch's staged photo stayed on disk";
    EXPECT_TRUE(download->closed) << "the download is closed with the page";
    const CaseImportDraft second = draftOf(download->list[1], std::nullopt);
    held[1].setValue(second);
    settle();
    EXPECT_FALSE(fs::exists(second.files[0].path));
    EXPECT_TRUE(drafts->drafts().empty());
}

TEST_F(InstagramImportPageTest, TabReachesEveryControlAndEachSaysWhatItDoes) {
    download->add("One");
    download->add("Two");
    drafts->addAll({draftOf(download->list[0], std::string("Instagram post 1 of 2"))});
    open();
    chooseDownload();
    auto* choose = find("instagram-import-choose-other");
    ASSERT_NE(choose, nullptr);
    std::set<std::string> reached;
    std::vector<std::string> unnamed;
    for (Gtk::Widget* w : vt::tabWalk(*window, loop, *choose, 80)) {
        for (Gtk::Widget* p = w; p; p = p->get_parent()) reached.insert(p->get_name());
        const char* name = atk_object_get_name(gtk_widget_get_accessible(w->gobj()));
        if (!name || !*name) unnamed.push_back(w->get_name());
    }
    for (const std::string& key : {std::string(Page::kSelectAllKey), Page::postTileKey("p0"), Page::postTileKey("p1"),
                                   Page::openKey("ig_1_p0"), Page::discardKey("ig_1_p0")})
        EXPECT_TRUE(reached.count(key)) << key;
    EXPECT_TRUE(unnamed.empty()) << unnamed.front();
}

}  // namespace
}  // namespace quorvane
