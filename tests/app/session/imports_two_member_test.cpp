// The member's Files, drop review and Instagram import across a change of
// member: A's delete and A's review answered after B signed in show B
// nothing of A's; A's import drafts, ledger and staged photos stay A's,
// and B's Create Case shows none of them.
#include "tests/app/session/two_member_harness.h"

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <filesystem>

#include "app/api/drop_api.h"
#include "app/api/files_api.h"
#include "app/config/root/root_providers.h"
#include "app/repositories/cases/case_draft_store.h"
#include "app/repositories/cases/case_draft_store_provider.h"
#include "app/services/import/instagram_import_service.h"
#include "app/utils/temporary_files.h"
#include "app/views/cases/create/create_case_page.h"
#include "app/views/cases/import/instagram_import_page.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/image/image_fixtures.h"
#include "app/views/drop/drop_review_controller.h"
#include "app/views/files/files_providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"

namespace quorvane::two_member {
namespace {

namespace fs = std::filesystem;

class ImportsTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/documents", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            res.set_content(nlohmann::json{{"documents", {{{"id", member + "-doc"}, {"title", member + "'s note"}}}}}.dump(),
                            "application/json");
        });
        server.server().Delete(R"(/documents/(.*))", [this](const httplib::Request&, httplib::Response& res) {
            deleteHold.pass();
            res.status = 503;
            res.set_content(R"({"error": "files_unavailable"})", "application/json");
        });
        server.server().Get("/api/drop/inbox", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            if (member == kMemberA) inboxHold.pass();
            res.set_content(nlohmann::json{{"items",
                                            {{{"id", member + "-item"}, {"type", "cv"}, {"status", "proposed"},
                                              {"band", "ready"}, {"batch_id", "batch"}}}}}
                                .dump(),
                            "application/json");
        });
    }
    std::vector<std::string> listedIds() {
        std::vector<std::string> out;
        const auto value = platform::read(*container, myFilesProvider);
        if (const auto* list = value.valueOrNull())
            for (const auto& d : *list) out.push_back(d.id);
        return out;
    }
    WireHold deleteHold;
    WireHold inboxHold;
};

TEST_F(ImportsTwoMemberTest, AsDeleteAnsweredAfterBSignedInPutsNothingBackForB) {
    signIn(kMemberA);
    auto watchA = platform::listen(*container, myFilesProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return listedIds() == std::vector<std::string>{"member-a-doc"}; }));
    deleteHold.hold();
    auto deleting = platform::notifier(*container, myFilesProvider)->deleteDocument("member-a-doc");
    ASSERT_TRUE(settleOpen([&] { return deleteHold.arrived() > 0; }));
    watchA.close();

    switchToB();
    auto watchB = platform::listen(*container, myFilesProvider, [](const auto*, const auto&) {});
    deleteHold.release();
    ASSERT_TRUE(settleOpen([&] { return deleting.isReady(); }));
    settleFor(std::chrono::milliseconds(200));
    EXPECT_EQ(listedIds(), std::vector<std::string>{"member-b-doc"});
    EXPECT_EQ(platform::read(*container, filesKindFilterProvider), std::nullopt);
}

TEST_F(ImportsTwoMemberTest, AsReviewAnsweredAfterBSignedInShowsBNothing) {
    signIn(kMemberA);
    inboxHold.hold();
    auto reviewA = std::make_shared<DropReviewController>(platform::read(*container, dropApiProvider), std::nullopt);
    int heardA = 0;
    reviewA->addListener([&] { ++heardA; });
    auto loadingA = reviewA->start();
    ASSERT_TRUE(settleOpen([&] { return inboxHold.arrived() > 0; }));

    switchToB();
    // The page of A's review went with A's session.
    reviewA->dispose();
    const int heardBefore = heardA;
    inboxHold.release();
    auto reviewB = std::make_shared<DropReviewController>(platform::read(*container, dropApiProvider), std::nullopt);
    auto loadingB = reviewB->start();
    ASSERT_TRUE(settleOpen([&] { return loadingB.isReady() && loadingA.isReady(); }));
    settleFor(std::chrono::milliseconds(200));
    EXPECT_EQ(heardA, heardBefore);
    ASSERT_EQ(reviewB->items().size(), 1u);
    EXPECT_EQ(reviewB->items()[0].id, "member-b-item");
    EXPECT_TRUE(reviewB->filedIds().empty());
}

// A download of one post whose image read waits for the test.
class HeldExport : public InstagramExport {
public:
    std::vector<InstagramExportPost> list;
    InstagramMediaFor media;
    std::optional<platform::Promise<std::optional<InstagramBytes>>> held;
    const std::vector<InstagramExportPost>& posts() const override { return list; }
    const InstagramMediaFor& mediaFor() const override { return media; }
    platform::Future<std::optional<InstagramBytes>> read(const std::string&) override {
        held.emplace();
        return held->future();
    }
    void close() override {}
};

class InstagramImportTwoMemberTest : public TwoMemberTest {
protected:
    InstagramImportTwoMemberTest() { addCaseImportPurgeSteps(*steps); }
    void TearDown() override {
        TwoMemberTest::TearDown();
        removeTemporaryFiles();
    }
    std::shared_ptr<CaseImportDrafts> drafts() { return platform::read(*container, caseImportDraftsProvider); }
    std::shared_ptr<InstagramImportLedger> ledger() { return platform::read(*container, instagramImportLedgerProvider); }
    PickedFile stage(const std::string& name) {
        auto writing = defaultMaterializeImage({0xff, 0xd8, 0xff}, name);
        loop.runUntilIdle();
        EXPECT_TRUE(writing.isReady() && writing.get());
        return *writing.get();
    }
};

TEST_F(InstagramImportTwoMemberTest, AsDraftsLedgerAndStagedPhotosAreGoneForB) {
    signIn(kMemberA);
    const PickedFile staged = stage("ig_1_p0_0.jpg");
    CaseImportDraft draft;
    draft.id = "ig_1_p0";
    draft.source = CaseImportSource::instagramExport;
    draft.files = {staged};
    draft.fingerprint = "crown.jpg|1704103200";
    drafts()->addAll({draft});
    drafts()->markPending("ig_1_p0");
    auto recording = ledger()->record(kMemberA, "crown.jpg|1704103200");
    ASSERT_TRUE(settleOpen([&] { return recording.isReady(); }));
    ASSERT_TRUE(fs::exists(staged.path));

    // A's next draft is still reading its image when A signs out.
    auto exported = std::make_shared<HeldExport>();
    InstagramExportPost post;
    post.id = "p1";
    post.images = {"media/posts/implant.jpg"};
    exported->media["p1"] = {"media/posts/implant.jpg"};
    auto building = draftFromInstagramPost(exported, post, std::nullopt, defaultMaterializeImage,
                                           [](std::vector<PickedFile> f) { return platform::makeReadyFuture(std::move(f)); });
    ASSERT_TRUE(exported->held);

    switchToB();
    exported->held->setValue(quorvane::testing::splitJpeg(16, 12));
    ASSERT_TRUE(settleOpen([&] { return building.isReady(); }));
    EXPECT_FALSE(building.get()) << "A's late image is not staged in B's session";

    EXPECT_TRUE(drafts()->drafts().empty());
    EXPECT_FALSE(drafts()->takePending());
    EXPECT_FALSE(drafts()->hasFingerprint("crown.jpg|1704103200"));
    EXPECT_FALSE(fs::exists(staged.path)) << "A's staged photo outlived A's session";
    EXPECT_TRUE(ledger()->read(kMemberB).empty());
    EXPECT_FALSE(InstagramImportLedger::contains(ledger()->read(kMemberB), "crown.jpg|1704103200"));
    const std::string folder = temporaryFolderPath(kInstagramImportFolder);
    EXPECT_TRUE(folder.empty() || !fs::exists(folder) || fs::is_empty(folder));
}

// A's download of one post, open on the import page.
class MemberDownload : public InstagramExport {
public:
    std::vector<InstagramExportPost> list;
    InstagramMediaFor media;
    bool closed = false;
    explicit MemberDownload(const std::string& member) {
        InstagramExportPost p;
        p.id = "p0";
        p.caption = member + "'s crown";
        p.images = {"media/posts/crown.jpg"};
        p.takenAt = platform::WallTime(std::chrono::seconds(1704103200));
        list.push_back(p);
        media["p0"] = p.images;
    }
    const std::vector<InstagramExportPost>& posts() const override { return list; }
    const InstagramMediaFor& mediaFor() const override { return media; }
    platform::Future<std::optional<InstagramBytes>> read(const std::string&) override {
        return platform::makeReadyFuture(std::optional<InstagramBytes>());
    }
    void close() override { closed = true; }
};

// The page itself with A's batch still being built when A signs out: when
// A's draft arrives in B's session it is not added, its staged photo goes,
// A's download is closed, and the page shows B nothing of A's.
TEST_F(InstagramImportTwoMemberTest, TheImportPageShowsBNoneOfAsPostsDraftsOrLedger) {
    viewtest::startGtk();
    signIn(kMemberA);
    auto downloadA = std::make_shared<MemberDownload>(kMemberA);
    std::optional<platform::Promise<std::optional<CaseImportDraft>>> held;
    InstagramImportPage::Operations ops;
    ops.choose = [] { return platform::makeReadyFuture(std::vector<std::string>{"/downloads/a.zip"}); };
    ops.open = [&](std::vector<std::string>) {
        return platform::makeReadyFuture(std::shared_ptr<InstagramExport>(downloadA));
    };
    ops.build = [&](std::shared_ptr<InstagramExport>, InstagramExportPost, std::optional<std::string>) {
        held.emplace();
        return held->future();
    };
    auto page = std::make_unique<InstagramImportPage>(*container, ops, [](std::optional<std::string>) {});
    auto choosing = page->choose();
    ASSERT_TRUE(settleOpen([&] { return page->stage() == InstagramImportPage::Stage::posts; }));
    const std::string fingerprint = downloadA->list[0].fingerprint();
    auto recording = ledger()->record(kMemberA, fingerprint);
    ASSERT_TRUE(settleOpen([&] { return recording.isReady(); }));
    page->toggle("p0");
    page->createDrafts();
    ASSERT_TRUE(held);
    EXPECT_EQ(page->stage(), InstagramImportPage::Stage::building);

    switchToB();
    CaseImportDraft lateA;
    lateA.id = "ig_1_p0";
    lateA.source = CaseImportSource::instagramExport;
    lateA.files = {stage("ig_1_p0_0.jpg")};
    lateA.fingerprint = fingerprint;
    held->setValue(lateA);
    settleFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(drafts()->drafts().empty()) << "A's late draft reached B's drafts";
    EXPECT_FALSE(fs::exists(lateA.files[0].path)) << "A's late draft's photo stayed in B's session";
    EXPECT_TRUE(downloadA->closed);
    EXPECT_EQ(page->stage(), InstagramImportPage::Stage::intro);
    EXPECT_TRUE(page->selected().empty());
    EXPECT_EQ(page->thumbnailsHeld(), 0u);
    EXPECT_FALSE(InstagramImportLedger::contains(ledger()->read(kMemberB), fingerprint));
    // B's own page starts empty.
    auto pageB = std::make_unique<InstagramImportPage>(*container, ops, [](std::optional<std::string>) {});
    EXPECT_EQ(pageB->stage(), InstagramImportPage::Stage::intro);
    page.reset();
    pageB.reset();
    settleFor(std::chrono::milliseconds(50));
}

// Every text a window shows, in labels, entries and text views.
void importsShownTexts(Gtk::Widget& w, std::vector<std::string>& out) {
    if (auto* l = dynamic_cast<Gtk::Label*>(&w)) out.push_back(l->get_text());
    if (auto* e = dynamic_cast<Gtk::Entry*>(&w)) out.push_back(e->get_text());
    if (auto* t = dynamic_cast<Gtk::TextView*>(&w)) out.push_back(t->get_buffer()->get_text());
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
        for (Gtk::Widget* child : c->get_children()) importsShownTexts(*child, out);
}

// A leaves two imported drafts (one to open next) and a form draft of her
// own, and signs out; B's Create Case opens on a blank form with no
// imported-draft banner, no offer to resume and nothing of A's.
TEST_F(InstagramImportTwoMemberTest, BsCreateCaseShowsNoneOfAsDraftsAndNoBanner) {
    viewtest::startGtk();
    signIn(kMemberA);
    std::vector<CaseImportDraft> waiting;
    for (int i = 0; i < 2; ++i) {
        CaseImportDraft d;
        d.id = "ig_1_p" + std::to_string(i);
        d.source = CaseImportSource::instagramExport;
        d.files = {stage("ig_1_p" + std::to_string(i) + "_0.jpg")};
        d.caption = "Member A's implant story " + std::to_string(i);
        d.fingerprint = "implant" + std::to_string(i) + ".jpg|1704103200";
        waiting.push_back(d);
    }
    drafts()->addAll(waiting);
    drafts()->markPending("ig_1_p0");
    CaseDraft form;
    form.savedAt = platform::Clock::system().now();
    form.description = "Member A's unfinished crown";
    form.title = std::string("Member A's crown");
    auto saving = platform::read(*container, caseDraftStoreProvider)->save(kMemberA, form);
    ASSERT_TRUE(settleOpen([&] { return saving.isReady(); }));
    ASSERT_TRUE(saving.get());

    switchToB();
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 1000);
    auto* host = Gtk::make_managed<platform::OverlayHost>();
    auto* page = Gtk::make_managed<CreateCasePage>(*container, std::nullopt, false);
    host->add(*page);
    window->add(*host);
    platform::ProviderScope::attach(*host, *container);
    window->show_all();
    auto pump = [] {
        for (int i = 0; i < 50 && gtk_events_pending(); ++i) gtk_main_iteration_do(false);
    };
    for (int i = 0; i < 20; ++i) {
        pump();
        settleFor(std::chrono::milliseconds(50));
    }
    pump();
    EXPECT_TRUE(viewtest::findAll(window.get(), "create-case-imported-banner").empty()) << "an imported draft's banner";
    EXPECT_TRUE(viewtest::findAll(window.get(), "case-resume-banner").empty()) << "A's form draft is offered to B";
    EXPECT_FALSE(page->hasUnsavedChanges());
    std::vector<std::string> texts;
    importsShownTexts(*window, texts);
    for (const auto& t : texts) EXPECT_EQ(t.find("Member A"), std::string::npos) << t;
    EXPECT_TRUE(drafts()->drafts().empty());
    EXPECT_FALSE(drafts()->takePending());
    window.reset();
    settleFor(std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace quorvane::two_member
