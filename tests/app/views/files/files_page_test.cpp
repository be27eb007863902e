// The Files page in a window over a fake Files client: rows and their
// subtitles, the kind chips, the search's debounce on the virtual clock,
// the empty and error states, the preview sheet, deletion with its
// confirmation and restore, keyboard reach and accessible names; and the
// list holder's delete, which puts back only the document that failed.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include "app/views/files/files_page.h"
#include "app/views/files/files_providers.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/files/fake_files_api.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/view_test_support.h"

namespace files_test {
namespace {

using quorvane::FilesPage;
using namespace quorvane;

class FilesPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override {
        api = std::make_shared<FakeFilesApi>();
        DocumentModel letter = document("l1", ArtifactKind::letter, "Referral <b>to</b> endo", std::string("Dear *colleague*"));
        letter.createdAt = platform::DateTime::local(2025, 3, 3, 10, 0);
        api->documents = {document("n1", ArtifactKind::note, "Implant note", std::string("Site 36")), letter,
                          document("e1", ArtifactKind::exportCard, "Molar card")};
    }
    void open() {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(filesApiProvider.overrideWithValue(api));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        page = Gtk::make_managed<FilesPage>(*container);
        auto hosted = viewtest::hostedWindow(*container, *page, 900, 700);
        window = std::move(hosted.window);
        snacks = hosted.snacks;
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }
    Gtk::Widget* one(const std::string& name) { return viewtest::onlyOne(window.get(), name); }
    void click(const std::string& name) { viewtest::pressOnly(window.get(), loop, name); }

    platform::TestEventLoop loop;
    std::shared_ptr<FakeFilesApi> api;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    FilesPage* page = nullptr;
    platform::SnackbarHost* snacks = nullptr;
};

TEST_F(FilesPageTest, RowsShowTitlesAsWrittenAndTheirSubtitles) {
    open();
    EXPECT_EQ(page->shownPart(), "list");
    ASSERT_TRUE(one("files-list"));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Referral <b>to</b> endo")) << "a title is never markup";
    EXPECT_TRUE(viewtest::showsText(window.get(), "Letter \u00B7 2025-03-03"));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Export card"));
    EXPECT_EQ(api->lists, std::vector<std::string>{"|"});
}

TEST_F(FilesPageTest, TheLetterChipTwiceShowsAllKindsAgainAndFetchesEachTime) {
    open();
    auto* chip = dynamic_cast<Gtk::ToggleButton*>(one("files-filter-letter"));
    ASSERT_TRUE(chip);
    chip->set_active(true);
    viewtest::settle(loop);
    EXPECT_EQ(platform::read(*container, filesKindFilterProvider), ArtifactKind::letter);
    EXPECT_FALSE(viewtest::showsText(window.get(), "Implant note"));
    chip->set_active(false);
    viewtest::settle(loop);
    EXPECT_EQ(platform::read(*container, filesKindFilterProvider), std::nullopt);
    EXPECT_TRUE(viewtest::showsText(window.get(), "Implant note"));
    EXPECT_EQ(api->lists, (std::vector<std::string>{"|", "letter|", "|"}));
    EXPECT_EQ(viewtest::findAll(window.get(), "files-filter-upload").size(), 0u);
}

TEST_F(FilesPageTest, TypingWithinTheDebounceFetchesOnceWithEveryCharacter) {
    open();
    Gtk::Entry* search = page->searchField();
    for (const char* text : {"c", "cr", "cro"}) {
        search->set_text(text);
        loop.advance(std::chrono::milliseconds(200));
        viewtest::settle(loop);
    }
    EXPECT_EQ(api->lists, std::vector<std::string>{"|"});
    loop.advance(std::chrono::milliseconds(300));
    viewtest::settle(loop);
    EXPECT_EQ(api->lists, (std::vector<std::string>{"|", "|cro"}));
    EXPECT_EQ(page->shownPart(), "empty");
    EXPECT_TRUE(viewtest::showsText(window.get(), "Nothing matched"));
}

TEST_F(FilesPageTest, AnEmptyShelfSaysHowToFillIt) {
    api->documents.clear();
    open();
    EXPECT_EQ(page->shownPart(), "empty");
    ASSERT_TRUE(one("files-empty"));
    EXPECT_TRUE(viewtest::showsText(window.get(), "No files yet"));
}

TEST_F(FilesPageTest, UnavailableFilesOfferNoRetryOtherFailuresDo) {
    api->listStatus = 503;
    open();
    EXPECT_EQ(page->shownPart(), "error");
    EXPECT_TRUE(viewtest::showsText(window.get(), "Files are not available right now"));
    EXPECT_EQ(viewtest::findAll(window.get(), "files-retry").size(), 0u);
    api->listStatus = 500;
    platform::invalidate(*container, myFilesProvider);
    viewtest::settle(loop);
    EXPECT_TRUE(viewtest::showsText(window.get(), "Your files could not be loaded"));
    api->listStatus.reset();
    click("files-retry");
    EXPECT_EQ(page->shownPart(), "list");
}

TEST_F(FilesPageTest, APreviewFetchesTheDocumentAndShowsItsBody) {
    open();
    click("files-row-l1");
    ASSERT_TRUE(one("files-preview"));
    EXPECT_TRUE(viewtest::showsText(one("files-preview"), "Referral <b>to</b> endo"));
    api->getStatus = 500;
    platform::OverlayHost::nearest(*page)->closeAll();
    viewtest::settle(loop);
    click("files-row-n1");
    EXPECT_TRUE(one("files-preview-error"));
}

TEST_F(FilesPageTest, ADeleteThatFailsPutsTheRowBackAndSaysWhy) {
    struct Case {
        int status;
        const char* message;
    };
    for (Case c : {Case{503, "Files are not available right now."}, Case{404, "That document could not be deleted."}}) {
        SetUp();
        api->deleteStatus = c.status;
        api->holdDeletes = true;
        open();
        click("files-delete-l1");
        click("files-delete-confirm");
        EXPECT_FALSE(viewtest::showsText(window.get(), "Referral <b>to</b> endo")) << "gone at once";
        api->release();
        viewtest::settle(loop);
        EXPECT_TRUE(viewtest::showsText(window.get(), "Referral <b>to</b> endo")) << c.status;
        EXPECT_EQ(snacks->currentMessage(), c.message);
        TearDown();
    }
}

TEST_F(FilesPageTest, CancellingTheConfirmationKeepsTheDocument) {
    open();
    click("files-delete-e1");
    ASSERT_TRUE(one("files-delete-confirm"));
    click("files-delete-cancel");
    EXPECT_TRUE(api->deleted.empty());
    click("files-delete-e1");
    click("files-delete-confirm");
    EXPECT_EQ(api->deleted, std::vector<std::string>{"e1"});
    EXPECT_FALSE(viewtest::showsText(window.get(), "Molar card"));
}

TEST_F(FilesPageTest, EveryControlIsReachedByTabAndNamed) {
    open();
    auto reached = viewtest::tabWalk(*window, loop, *page->searchField());
    std::vector<std::string> names;
    for (Gtk::Widget* w : reached) names.push_back(w->get_name());
    for (const char* key : {"files-search", "files-filter-note", "files-filter-letter", "files-filter-export_card",
                            "files-row-n1", "files-delete-n1", "files-row-e1", "files-delete-e1"})
        EXPECT_NE(std::find(names.begin(), names.end(), key), names.end()) << key;
    for (Gtk::Widget* w : reached) {
        AtkObject* a = gtk_widget_get_accessible(w->gobj());
        const char* name = a ? atk_object_get_name(a) : nullptr;
        EXPECT_TRUE(name && *name) << w->get_name();
    }
}

// The list holder alone, over the same fake client.
class MyFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        api = std::make_shared<FakeFilesApi>();
        for (const char* id : {"a", "b", "c", "d"}) api->documents.push_back(document(id, ArtifactKind::note, id));
        platform::ProviderContainer::Options o;
        o.overrides.push_back(filesApiProvider.overrideWithValue(api));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        watch = platform::listen(*container, myFilesProvider, [](const auto*, const auto&) {});
        loop.runUntilIdle();
    }
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        const auto value = platform::read(*container, myFilesProvider);
        if (auto* l = value.valueOrNull())
            for (const auto& d : *l) out.push_back(d.id);
        return out;
    }
    platform::TestEventLoop loop;
    std::shared_ptr<FakeFilesApi> api;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription watch;
};

TEST_F(MyFilesTest, AFailedDeletePutsBackOnlyThatDocumentAmongWhatIsThereNow) {
    api->holdDeletes = true;
    auto notifier = platform::notifier(*container, myFilesProvider);
    auto failing = notifier->deleteDocument("b");
    EXPECT_EQ(ids(), (std::vector<std::string>{"a", "c", "d"}));
    // Meanwhile another delete finishes and a refresh brings a new document.
    api->holdDeletes = false;
    auto other = notifier->deleteDocument("c");
    loop.runUntilIdle();
    api->documents = {document("n", ArtifactKind::note, "n"), document("a", ArtifactKind::note, "a"),
                      document("d", ArtifactKind::note, "d")};
    auto refreshing = notifier->refresh();
    loop.runUntilIdle();
    EXPECT_EQ(ids(), (std::vector<std::string>{"n", "a", "d"}));
    api->deleteStatus = 503;
    api->release();
    loop.runUntilIdle();
    ASSERT_TRUE(failing.isReady());
    EXPECT_EQ(failing.get(), "Files are not available right now.");
    EXPECT_EQ(ids(), (std::vector<std::string>{"n", "a", "b", "d"}));
}

TEST_F(MyFilesTest, ADeleteThatFailsAfterThePageWentAwayChangesNothing) {
    api->holdDeletes = true;
    api->deleteStatus = 500;
    auto failing = platform::notifier(*container, myFilesProvider)->deleteDocument("b");
    watch.close();
    loop.runUntilIdle();
    api->release();
    loop.runUntilIdle();
    ASSERT_TRUE(failing.isReady());
    EXPECT_EQ(failing.get(), std::nullopt);
}

TEST(FilesKindFilterTest, ToggleSetsAndClears) {
    platform::TestEventLoop loop;
    platform::ProviderContainer container;
    auto filter = platform::notifier(container, filesKindFilterProvider);
    EXPECT_EQ(filter->toggle(ArtifactKind::letter), ArtifactKind::letter);
    EXPECT_EQ(filter->toggle(ArtifactKind::note), ArtifactKind::note);
    EXPECT_EQ(filter->toggle(ArtifactKind::note), std::nullopt);
}

}  // namespace
}  // namespace files_test
