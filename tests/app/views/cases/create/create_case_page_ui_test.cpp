// The Create Case page in a window over the post fakes, on the loop's
// virtual clock: its keys and readiness line, the title following the
// procedure, the attestation reset, the audience default, autosave and the
// two leave questions, resume with a photo gone from the disk, single and
// multi-space creates with a failing space and its Retry, and refusals.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>

#include "app/config/root/root_providers.h"
#include "app/models/cases/phi_refusal.h"
#include "app/providers/settings/privacy_choices.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/cases/case_draft_store.h"
#include "app/repositories/cases/case_draft_store_provider.h"
#include "app/services/enhance_preview/enhance_preview_service.h"
#include "app/services/import/case_import_drafts.h"
#include "app/services/import/instagram_import_service.h"
#include "app/views/cases/import/instagram_import_page.h"
#include "app/views/cases/create/create_case_destinations.h"
#include "app/views/cases/create/create_case_page.h"
#include "app/views/cases/procedure/case_procedure_field.h"
#include "app/views/cases/procedure/phi_attestation_form.h"
#include "app/views/cases/upload/case_create_session.h"
#include "app/views/cases/upload/case_upload_texts.h"
#include "app/views/photo/uploader_controller.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/screen_crop/screen_crop_switch.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/postable/harness.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/image/image_fixtures.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace postable_fakes {
namespace createcase {
namespace {

namespace fs = std::filesystem;
using namespace quorvane;

// The device's drafts in memory; every save is kept.
class MemoryDraftStore final : public CaseDraftStore {
public:
    std::map<std::string, CaseDraft> drafts;
    int saves = 0;
    int clears = 0;
    platform::Future<bool> save(std::string memberId, CaseDraft draft) override {
        ++saves;
        drafts[memberId] = std::move(draft);
        return platform::makeReadyFuture(true);
    }
    platform::Future<std::optional<CaseDraft>> load(std::string memberId) override {
        auto it = drafts.find(memberId);
        return platform::makeReadyFuture(it == drafts.end() ? std::optional<CaseDraft>() : it->second);
    }
    platform::Future<void> clear(std::string memberId) override {
        ++clears;
        drafts.erase(memberId);
        return platform::makeReadyFuture();
    }
    platform::Future<bool> saveUploadRecord(std::string, CaseUploadRecord) override {
        return platform::makeReadyFuture(true);
    }
    platform::Future<std::optional<CaseUploadRecord>> loadUploadRecord(std::string, std::string) override {
        return platform::makeReadyFuture(std::optional<CaseUploadRecord>());
    }
    platform::Future<void> clearUploadRecord(std::string, std::string) override { return platform::makeReadyFuture(); }
    platform::Future<void> purgeExpiredUploadRecords() override { return platform::makeReadyFuture(); }
    platform::Future<void> purgeForUser(std::string) override { return platform::makeReadyFuture(); }
};

class RecordingSink final : public CaseCreateSessionSink {
public:
    std::vector<CaseCreateSessionSummary> reports;
    void report(const CaseCreateSessionSummary& s) override { reports.push_back(s); }
};

SpaceModel createSpace(const std::string& id, const std::string& name) {
    SpaceModel s;
    s.id = id;
    s.name = name;
    s.currentUserRole = SpaceRole::member;
    return s;
}

std::string createAccessibleName(Gtk::Widget& w) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(w.gobj()));
    return name ? name : "";
}

Gtk::Button* createButtonLabelled(Gtk::Widget* root, const std::string& label) {
    if (!root) return nullptr;
    if (auto* b = dynamic_cast<Gtk::Button*>(root); b && b->get_label() == label) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Button* found = createButtonLabelled(child, label)) return found;
    return nullptr;
}

class CreateCasePageTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryDraftStore> store = std::make_shared<MemoryDraftStore>();
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::shared_ptr<quorvane::testing::MemoryPreferences> prefs = std::make_shared<quorvane::testing::MemoryPreferences>();
    std::vector<SpaceTreeGroup> tree{{createSpace("endo", "Endo club"), {createSpace("perio", "Perio corner")}},
                                     {createSpace("implants", "Implant forum"), {}}};
    std::optional<PrivacyChoices> privacy;
    std::shared_ptr<CaseImportDrafts> imports = std::make_shared<CaseImportDrafts>();
    // The signed-in member's id as the provider gives it; empty: still loading.
    std::shared_ptr<std::string> uid = std::make_shared<std::string>("me");
    bool instagramV2 = false;
    std::optional<InstagramImportPage::Operations> importOps;
    std::unique_ptr<Harness> hp;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    platform::ProviderSubscription keepUploader;
    fs::path dir;

    void SetUp() override { quorvane::viewtest::startGtk(); }
    void TearDown() override {
        keepUploader.close();
        window.reset();
        router.reset();
        if (hp) hp->idle();
        hp.reset();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    Harness& h() { return *hp; }

    void open(const std::string& location = "/create-case") {
        std::vector<platform::ProviderOverride> o;
        UserModel me;
        me.id = "me";
        o.push_back(currentUserProvider.overrideWithValue(me));
        auto id = uid;
        o.push_back(currentUIDProvider.overrideWith([id](platform::Ref) {
            return id->empty() ? std::optional<std::string>() : std::optional<std::string>(*id);
        }));
        o.push_back(currentUIDAsyncProvider.overrideWith([id](platform::Ref) -> platform::Future<std::string> {
            if (id->empty()) return platform::Promise<std::string>().future();
            return platform::makeReadyFuture(*id);
        }));
        o.push_back(caseDraftStoreProvider.overrideWithValue(std::shared_ptr<CaseDraftStore>(store)));
        o.push_back(caseCreateSessionSinkProvider.overrideWithValue(std::shared_ptr<CaseCreateSessionSink>(sink)));
        o.push_back(sharedPreferencesProvider.overrideWithValue(std::shared_ptr<platform::Preferences>(prefs)));
        o.push_back(mySpaceTreeProvider.overrideWithValue(tree));
        o.push_back(imagingCapabilityProbeProvider.overrideWithValue(ImagingCapabilityAnswer::off));
        o.push_back(screenCropEnabledProvider.overrideWithValue(false));
        o.push_back(platform::imperativePushBecomesLocationProvider.overrideWithValue(true));
        if (privacy) o.push_back(privacyChoicesProvider.overrideWithValue(*privacy));
        o.push_back(caseImportDraftsProvider.overrideWithValue(imports));
        o.push_back(instagramV2EnabledProvider.overrideWithValue(instagramV2));
        if (importOps) o.push_back(instagramImportOperationsProvider.overrideWithValue(*importOps));
        hp = std::make_unique<Harness>(std::move(o));
        h().posts->pages[1] = Harness::page(1, {}, false);
        keepUploader = platform::listen(*h().container, uploaderControllerProvider,
                                        [](const UploaderState*, const UploaderState&) {});
        dir = fs::temp_directory_path() / ("create-case-" + std::to_string(::getpid()));
        fs::create_directories(dir);

        platform::ProviderContainer* c = h().container.get();
        platform::GoRoute home{.path = "/", .builder = [](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                                   auto* l = Gtk::make_managed<Gtk::Label>("Home");
                                   l->set_name("home-page");
                                   return l;
                               }};
        platform::GoRoute create{.path = "/create-case",
                                 .builder = [c](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                                     return Gtk::make_managed<CreateCasePage>(
                                         *c, s.queryParameter("space-id"),
                                         s.queryParameter("enable-multi-space") != std::optional<std::string>("false"));
                                 }};
        create.onExit = [](platform::RouteContext&, const platform::RouterState& s) {
            return UnsavedChangesGuard::confirmRouteExit(s);
        };
        create.onExitAsksUser = true;
        platform::GoRoute detail{.path = "/case/:caseId",
                                 .builder = [](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                                     auto* l = Gtk::make_managed<Gtk::Label>("case " + *s.pathParameter("caseId"));
                                     l->set_name("case-page");
                                     return l;
                                 }};
        platform::RouterConfig cfg;
        cfg.routes = {home, create, detail};
        router = platform::Router::create(cfg);
        router->attachContainer(c);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 900);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlay = Gtk::make_managed<platform::OverlayHost>();
        window->add(*snackbars);
        snackbars->add(*overlay);
        overlay->add(*platform::createNavigator(router));
        platform::ProviderScope::attach(*window, *c);
        window->show_all();
        settle();
        router->push(location).ignore();
        settle();
        ASSERT_NE(page(), nullptr);
    }
    void settle(int rounds = 8) {
        for (int i = 0; i < rounds; ++i) {
            quorvane::viewtest::settle(h().loop, 2);
            h().loop.advance(std::chrono::milliseconds(5));
        }
    }
    void advance(platform::Duration d) {
        const auto step = std::chrono::milliseconds(100);
        for (platform::Duration done{0}; done < d; done += step) {
            h().loop.advance(step);
            quorvane::viewtest::settle(h().loop, 1);
        }
        settle();
    }
    template <class W = Gtk::Widget>
    W* find(const std::string& name) {
        for (Gtk::Widget* w : quorvane::viewtest::findAll(window.get(), name))
            if (auto* t = dynamic_cast<W*>(w)) return t;
        return nullptr;
    }
    CreateCasePage* page() { return find<CreateCasePage>("create-case-page"); }
    std::shared_ptr<UploaderController> uploader() { return platform::notifier(*h().container, uploaderControllerProvider); }
    std::string writeJpeg(const std::string& name) {
        const fs::path path = dir / name;
        const auto bytes = quorvane::testing::splitJpeg(64, 48);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path.string();
    }
    void stage(const std::vector<std::string>& names) {
        std::vector<PickedFile> files;
        for (const auto& n : names) {
            const std::string p = writeJpeg(n);
            files.push_back(PickedFile::onDisk(p, std::string("image/jpeg"), fs::file_size(p)));
        }
        auto f = uploader()->uploadMedia(false, std::move(files));
        settle();
    }
    void pickCategory(const std::string& id) {
        page()->setProcedure(pickCategory(page()->procedure(), id));
        settle();
    }
    static CaseProcedure pickCategory(const CaseProcedure& p, const std::string& id) { return quorvane::pickCategory(p, id); }
    void readyWithStory(const std::string& story = "Calcified canal, found MB2 under the microscope") {
        page()->storyField()->setText(story);
        pickCategory("endodontics");
        settle();
    }
    std::string missingLine() { return page()->missingText()->sentence(); }
    std::vector<std::string> createCalls() {
        std::vector<std::string> out;
        for (const auto& c : h().calls.of("createCase")) out.push_back(c.ids.size() > 1 ? c.ids[1] : "");
        return out;
    }
    bool leaveAndAnswer(const char* button) {
        router->go("/");
        settle();
        auto* b = find<Gtk::Button>(button);
        if (!b) return false;
        b->clicked();
        settle();
        return true;
    }
    void shot(const std::string& name) {
        quorvane::viewtest::paintFrames(*window, h().loop, 2);
        quorvane::viewtest::screenshotIfAsked(*window, name);
    }
};

TEST_F(CreateCasePageTest, TheFormCarriesItsKeysAndTheReadinessLineSaysWhatIsMissing) {
    open();
    for (const char* key : {"create-case-procedure", "create-case-phi-attestation", "create-case-title",
                            "create-case-story", "create-case-space-share", "case-visibility-row", "create-case-submit"})
        EXPECT_NE(find(key), nullptr) << key;
    // Two postable spaces and nothing remembered: no default.
    EXPECT_TRUE(page()->selectedSpaces().empty());
    EXPECT_EQ(missingLine(), "Add a photo or a description, pick a procedure, pick a space or show it in the feed.");
    EXPECT_NE(find("create-case-missing"), nullptr);
    EXPECT_FALSE(page()->submitButton()->enabled());
    EXPECT_FALSE(page()->attestationForm()->get_sensitive()) << "no photo staged";
    stage({"a.jpg"});
    EXPECT_EQ(missingLine(),
              "Confirm the photos are de-identified, pick a procedure, pick a space or show it in the feed.");
    EXPECT_EQ(createAccessibleName(page()->visibility()->row()), "Who can see it: No space picked");
    shot("create_case_page_missing");
}

// Title and Story keep their names whatever the procedure field shows.
TEST_F(CreateCasePageTest, TitleAndStoryKeepTheirNamesOnceTheToothChartShows) {
    open();
    window->present();
    settle();
    pickCategory("restorative");
    page()->setProcedure(pickSite(page()->procedure(), ToothSiteSelection::teeth({30})));
    settle();
    EXPECT_EQ(createAccessibleName(page()->storyField()->input()), "Story (optional)");
    EXPECT_EQ(createAccessibleName(page()->titleField()->input()).rfind("Title", 0), 0u);
}

TEST_F(CreateCasePageTest, TheTitleFollowsTheProcedureUntilTypedAndAgainAfterClearing) {
    open();
    pickCategory("endodontics");
    EXPECT_EQ(page()->titleField()->text(), "Endodontic case");
    EXPECT_FALSE(page()->titleEdited());
    page()->setProcedure(pickSite(page()->procedure(), ToothSiteSelection::teeth({19})));
    settle();
    EXPECT_EQ(page()->titleField()->text(), "Endodontic case, tooth 19");
    page()->titleField()->setText("Calcified MB2");
    settle();
    EXPECT_TRUE(page()->titleEdited());
    page()->setProcedure(pickSite(page()->procedure(), ToothSiteSelection::teeth({3})));
    settle();
    EXPECT_EQ(page()->titleField()->text(), "Calcified MB2") << "a typed title stays";
    // Cleared, the field left: it follows again.
    page()->titleField()->setText("  ");
    GdkEvent* out = gdk_event_new(GDK_FOCUS_CHANGE);
    out->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window->gobj()))));
    out->focus_change.in = FALSE;
    gtk_widget_send_focus_change(GTK_WIDGET(page()->titleField()->input().gobj()), out);
    gdk_event_free(out);
    settle();
    EXPECT_FALSE(page()->titleEdited());
    EXPECT_EQ(page()->titleField()->text(), "Endodontic case, tooth 3");
}

TEST_F(CreateCasePageTest, ChangingThePhotosWithdrawsTheStatementAndShowsTheResetNote) {
    open();
    stage({"a.jpg"});
    EXPECT_TRUE(page()->attestationForm()->get_sensitive());
    page()->setAttestation(PhiAttestation::deidentified);
    settle();
    EXPECT_FALSE(page()->resetNote()->get_visible());
    stage({"b.jpg"});
    EXPECT_FALSE(page()->attestation()) << "the statement was about other photos";
    EXPECT_TRUE(page()->resetNote()->get_visible());
    shot("create_case_page_reset_note");
    // With every photo removed the statement goes without the note.
    page()->setAttestation(PhiAttestation::deidentified);
    page()->setShowInFeed(true);
    settle();
    uploader()->reset();
    settle();
    EXPECT_FALSE(page()->attestation());
    EXPECT_FALSE(page()->resetNote()->get_visible());
    EXPECT_FALSE(page()->showInFeed());
}

TEST_F(CreateCasePageTest, APrivacyDefaultOfTheFeedSwitchesItOnWithTheFirstPhoto) {
    privacy = PrivacyChoices{.defaultCaseAudience = CaseAudience::feed};
    open();
    EXPECT_FALSE(page()->showInFeed()) << "no photo yet";
    stage({"a.jpg"});
    EXPECT_TRUE(page()->showInFeed());
    EXPECT_EQ(page()->visibility()->summaryText(), "The Quorvane feed");
    EXPECT_EQ(page()->missing().size(), 2u) << "the feed counts as a destination";
}

TEST_F(CreateCasePageTest, RememberedAndRouteSpacesAreSelectedBeforeTheMemberTouchesAnything) {
    prefs->values[std::string(CaseLastSpacesStore::kKeyPrefix) + "me"] = std::vector<std::string>{"gone", "perio"};
    open();
    EXPECT_EQ(page()->selectedSpaces(), (std::vector<std::string>{"perio"}));
    EXPECT_EQ(page()->visibility()->summaryText(), "Perio corner only");
    EXPECT_NE(find("space-seed-1"), nullptr) << "the chooser is rebuilt for the default";
}

TEST_F(CreateCasePageTest, AutosaveAfterTwoSecondsAndTheTwoLeaveQuestions) {
    open();
    page()->storyField()->setText("x");
    advance(std::chrono::milliseconds(1500));
    EXPECT_EQ(store->saves, 0);
    advance(std::chrono::milliseconds(700));
    ASSERT_EQ(store->saves, 1);
    EXPECT_EQ(store->drafts["me"].description, "x");
    EXPECT_TRUE(page()->draftStored());
    // Typing on: saved again at least every 30 s.
    for (int i = 0; i < 32; ++i) {
        page()->storyField()->setText("x" + std::string(i + 1, 'y'));
        advance(std::chrono::seconds(1));
    }
    EXPECT_GE(store->saves, 2);
    router->go("/");
    settle();
    ASSERT_NE(find<Gtk::Button>(UnsavedChangesGuard::kKeepKey), nullptr) << "Leave this case? offers Keep draft";
    shot("create_case_page_leave_stored");
    find<Gtk::Button>(UnsavedChangesGuard::kCancelKey)->clicked();
    settle();
    // Cleared: an empty draft is deleted at the next save, and the plain question returns.
    page()->storyField()->setText("");
    page()->titleField()->setText("My case");
    advance(std::chrono::seconds(3));
    EXPECT_EQ(store->drafts["me"].title, std::optional<std::string>("My case")) << "the typed title is in the draft";
    page()->titleField()->setText("");
    advance(std::chrono::seconds(3));
    EXPECT_FALSE(store->drafts.count("me"));
    EXPECT_FALSE(page()->draftStored());
    page()->storyField()->setText("again");
    settle();
    router->go("/");
    settle();
    // The save is 2 s off: nothing stored yet, so the question warns.
    EXPECT_EQ(find<Gtk::Button>(UnsavedChangesGuard::kKeepKey), nullptr);
    ASSERT_NE(find<Gtk::Button>(UnsavedChangesGuard::kDiscardKey), nullptr);
    find<Gtk::Button>(UnsavedChangesGuard::kDiscardKey)->clicked();
    settle();
    EXPECT_NE(find("home-page"), nullptr);
    advance(std::chrono::seconds(3));
    EXPECT_FALSE(store->drafts.count("me")) << "a discarded form is not saved";
}

TEST_F(CreateCasePageTest, ResumeBringsTheDraftBackWithoutThePhotoThatIsGone) {
    dir = fs::temp_directory_path() / ("create-case-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string kept = (dir / "kept.jpg").string();
    {
        const auto bytes = quorvane::testing::splitJpeg(64, 48);
        std::ofstream(kept, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    CaseDraft d;
    d.savedAt = platform::Clock::system().now();
    d.description = "From last time";
    d.category = "endodontics";
    d.photos = {{.path = (dir / "gone.jpg").string(), .name = "gone.jpg", .mimeType = "image/jpeg"},
                {.path = kept, .name = "kept.jpg", .mimeType = "image/jpeg", .stage = "intraop", .caption = "MB2"}};
    d.primaryIndex = 5;
    d.spaceIds = {"implants"};
    d.spacesTouched = true;
    d.title = "Calcified MB2";
    store->drafts["me"] = d;
    open();
    ASSERT_TRUE(page()->offeredDraft());
    EXPECT_NE(find("case-resume-banner"), nullptr);
    shot("create_case_page_resume_offer");
    // Typing before answering keeps the offer and saves nothing.
    page()->storyField()->setText("new");
    advance(std::chrono::seconds(3));
    EXPECT_EQ(store->saves, 0);
    page()->resumeDraft();
    settle();
    EXPECT_FALSE(page()->offeredDraft());
    EXPECT_EQ(page()->storyField()->text(), "From last time");
    EXPECT_EQ(page()->titleField()->text(), "Calcified MB2");
    EXPECT_TRUE(page()->titleEdited());
    EXPECT_EQ(page()->selectedSpaces(), (std::vector<std::string>{"implants"}));
    const UploaderState& s = uploader()->state();
    ASSERT_EQ(s.files.size(), 1u);
    EXPECT_EQ(s.files[0]->path, kept);
    EXPECT_EQ(s.draftFor(kept).caption, std::optional<std::string>("MB2"));
    EXPECT_EQ(s.primaryFileIndex, 0) << "the cover index is clamped";
    EXPECT_EQ(snackbars->currentMessage(), "1 photo from your draft is no longer on this device. Add it again.");
}

TEST_F(CreateCasePageTest, StartOverDeletesTheDraftAndDiscardWhileOfferedKeepsIt) {
    CaseDraft d;
    d.savedAt = platform::Clock::system().now();
    d.description = "Stored";
    store->drafts["me"] = d;
    open();
    ASSERT_TRUE(page()->offeredDraft());
    // Leaving with nothing of its own asks nothing; the offered draft stays.
    router->go("/");
    settle();
    EXPECT_NE(find("home-page"), nullptr);
    EXPECT_TRUE(store->drafts.count("me"));
    router->push("/create-case").ignore();
    settle();
    ASSERT_TRUE(page()->offeredDraft());
    page()->startOver();
    settle();
    EXPECT_FALSE(store->drafts.count("me"));
}

TEST_F(CreateCasePageTest, ASingleSpaceCreateSendsTheCaseAndOpensItsPage) {
    open("/create-case?space-id=endo");
    EXPECT_EQ(page()->selectedSpaces(), (std::vector<std::string>{"endo"}));
    stage({"a.jpg"});
    page()->setAttestation(PhiAttestation::deidentified);
    readyWithStory();
    EXPECT_EQ(missingLine(), "");
    EXPECT_NE(find("ready"), nullptr);
    EXPECT_TRUE(page()->submitButton()->enabled());
    page()->createCase().ignore();
    settle();
    ASSERT_EQ(h().posts->createdCases.size(), 1u);
    const CaseFields& sent = h().posts->createdCases[0].fields();
    EXPECT_EQ(sent.spaceId, std::optional<std::string>("endo"));
    EXPECT_EQ(sent.title, "Endodontic case");
    EXPECT_EQ(sent.titleIsDerived, std::optional<bool>(true));
    EXPECT_EQ(sent.ownerId, "me");
    ASSERT_NE(find("case-page"), nullptr);
    EXPECT_EQ(router->location(), "/case/" + sent.id);
    EXPECT_EQ(snackbars->currentMessage(), "Case created. Your photos are uploading.");
    EXPECT_EQ(prefs->getStringList(std::string(CaseLastSpacesStore::kKeyPrefix) + "me"),
              std::optional<std::vector<std::string>>(std::vector<std::string>{"endo"}));
    settle();
    ASSERT_FALSE(sink->reports.empty());
    EXPECT_EQ(sink->reports.back().outcome, CaseCreateOutcome::created);
    EXPECT_EQ(sink->reports.back().entry, CaseCreateEntry::space);
}

// The notice that the photos are uploading and the case's upload strip tell
// one state: once the case's photos have settled the notice is gone.
TEST_F(CreateCasePageTest, TheUploadingNoticeGoesWhenTheCasesPhotosHaveSettled) {
    struct Row {
        CasePhotoUploadStatus end;
        const char* strip;
    };
    const std::vector<Row> rows = {
        {CasePhotoUploadStatus::done, "Photo uploaded"},
        {CasePhotoUploadStatus::failed, "1 photo did not upload. It is still on this device."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.strip);
        open("/create-case?space-id=endo");
        stage({"a.jpg"});
        page()->setAttestation(PhiAttestation::deidentified);
        readyWithStory();
        page()->createCase().ignore();
        settle();
        ASSERT_EQ(h().posts->createdCases.size(), 1u);
        const std::string caseId = h().posts->createdCases[0].id();
        ASSERT_EQ(h().queue->batches.size(), 1u);
        EXPECT_EQ(snackbars->currentMessage(), "Case created. Your photos are uploading.");
        CaseUploadBatch batch;
        batch.caseId = caseId;
        CasePhotoUpload item;
        item.localId = h().queue->batches[0].photos.at(0).id;
        item.photo = h().queue->batches[0].photos.at(0);
        item.status = CasePhotoUploadStatus::uploading;
        item.progress = 0.5;
        batch.items = {item};
        h().queue->publish(batch);
        settle();
        EXPECT_EQ(caseUploadStatusLine(batch), "Uploading photos: 0 of 1 done");
        EXPECT_EQ(snackbars->currentMessage(), "Case created. Your photos are uploading.");
        // Well within the notice's four seconds.
        batch.items[0].status = r.end;
        batch.items[0].progress = 1;
        h().queue->publish(batch);
        settle();
        EXPECT_EQ(caseUploadStatusLine(batch), r.strip);
        EXPECT_NE(snackbars->currentMessage(), "Case created. Your photos are uploading.");
        TearDown();
    }
}

TEST_F(CreateCasePageTest, AMultiSpaceCreateWithAFailingSpaceOffersRetryFromTheRootSnackbar) {
    open();
    page()->setSpaces({"endo", "perio", "implants"});
    readyWithStory();
    h().posts->failNthCase[2] = serverError("space refused");
    page()->createCase().ignore();
    settle();
    EXPECT_EQ(createCalls(), (std::vector<std::string>{"endo", "perio", "implants"}));
    ASSERT_NE(find("case-page"), nullptr);
    EXPECT_EQ(snackbars->currentMessage(), "Posted to 2 of 3 spaces. Couldn't post to Perio corner.");
    shot("create_case_page_partial");
    // Retry: one more case, for the failed space only.
    Gtk::Button* retry = createButtonLabelled(snackbars->currentWidget(), "Retry");
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    settle();
    EXPECT_EQ(createCalls().size(), 4u);
    EXPECT_EQ(createCalls().back(), "perio");
    EXPECT_EQ(snackbars->currentMessage(), "Posted to Perio corner.");
}

TEST_F(CreateCasePageTest, ATitleRefusalIsShownUnderTheTitleAndTheFormIsSavedAgain) {
    open("/create-case?space-id=endo");
    readyWithStory();
    h().posts->failNthCase[1] = std::make_exception_ptr(PhiRefusal("title", "Remove the patient's name.", {"name"}));
    page()->createCase().ignore();
    settle();
    EXPECT_NE(page(), nullptr) << "the page stays";
    EXPECT_EQ(page()->titleField()->errorText(), std::optional<std::string>("Remove the patient's name."));
    EXPECT_TRUE(page()->submitButton()->enabled());
    advance(std::chrono::seconds(3));
    EXPECT_TRUE(store->drafts.count("me")) << "autosave resumed";
    shot("create_case_page_title_refusal");
    page()->titleField()->setText("Calcified canal");
    settle();
    EXPECT_FALSE(page()->titleField()->errorText());
}

TEST_F(CreateCasePageTest, APhotoRefusalIsShownInASnackbar) {
    open("/create-case?space-id=endo");
    readyWithStory();
    h().posts->failNthCase[1] = std::make_exception_ptr(PhiRefusal("photo", "A photo shows a chart number.", {}));
    page()->createCase().ignore();
    settle();
    EXPECT_NE(page(), nullptr);
    EXPECT_EQ(snackbars->currentMessage(), "A photo shows a chart number.");
}

TEST_F(CreateCasePageTest, APendingImportedDraftIsLoadedAndOpenNextTakesTheNextOfItsSource) {
    dir = fs::temp_directory_path() / ("create-case-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string photo = (dir / "imported.jpg").string();
    {
        const auto bytes = quorvane::testing::splitJpeg(64, 48);
        std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    for (const char* id : {"first", "second", "third"})
        imports->add({.id = id,
                      .source = CaseImportSource::instagramExport,
                      .files = {PickedFile::onDisk(photo, std::string("image/jpeg"), fs::file_size(photo))},
                      .caption = std::string("Caption of ") + id});
    imports->markPending("second");
    // A stored device draft is not offered while an imported one loads.
    CaseDraft d;
    d.savedAt = platform::Clock::system().now();
    d.description = "Stored";
    store->drafts["me"] = d;
    open("/create-case?space-id=endo");
    EXPECT_FALSE(page()->offeredDraft());
    EXPECT_EQ(page()->storyField()->text(), "Caption of second");
    EXPECT_EQ(uploader()->state().files.size(), 1u);
    EXPECT_NE(find("create-case-imported-banner"), nullptr);
    page()->setAttestation(PhiAttestation::deidentified);
    pickCategory("endodontics");
    page()->createCase().ignore();
    settle();
    ASSERT_NE(find("case-page"), nullptr);
    EXPECT_EQ(snackbars->currentMessage(), "Case created. 2 imported drafts left.");
    ASSERT_EQ(imports->drafts().size(), 2u) << "the created draft is gone";
    Gtk::Button* next = createButtonLabelled(snackbars->currentWidget(), "Open next");
    ASSERT_NE(next, nullptr);
    next->clicked();
    settle();
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->storyField()->text(), "Caption of first");
}

TEST_F(CreateCasePageTest, TabReachesEveryControlAndEachHasAName) {
    open();
    stage({"a.jpg"});
    // Ready, so the button takes the focus too.
    page()->setAttestation(PhiAttestation::deidentified);
    page()->setSpaces({"endo"});
    readyWithStory();
    window->present();
    settle();
    std::set<std::string> reached;
    std::vector<std::string> unnamed;
    for (int i = 0; i < 120; ++i) {
        gtk_widget_child_focus(GTK_WIDGET(window->gobj()), GTK_DIR_TAB_FORWARD);
        settle(1);
        Gtk::Widget* focus = window->get_focus();
        if (!focus) continue;
        reached.insert(focus->get_name());
        for (Gtk::Widget* w = focus; w; w = w->get_parent()) reached.insert(w->get_name());
        if (dynamic_cast<Gtk::Button*>(focus) && createAccessibleName(*focus).empty())
            unnamed.push_back(focus->get_name());
    }
    for (const char* key : {"create-case-title", "create-case-story", "case-visibility-row", "create-case-submit",
                            "create-case-procedure", "create-case-phi-attestation", "create-case-space-share"})
        EXPECT_TRUE(reached.count(key)) << key;
    EXPECT_TRUE(unnamed.empty()) << unnamed.front();
}

TEST_F(CreateCasePageTest, APageOpenedBeforeTheMemberLoadedSavesOnceTheIdArrivesAndNeverForAnother) {
    *uid = "";
    open();
    page()->storyField()->setText("Typed while the id loads");
    advance(std::chrono::seconds(3));
    EXPECT_EQ(store->saves, 0) << "no member yet";
    *uid = "me";
    platform::invalidate(*h().container, currentUIDAsyncProvider);
    platform::invalidate(*h().container, currentUIDProvider);
    advance(std::chrono::seconds(31));
    ASSERT_TRUE(store->drafts.count("me")) << "the periodic save stores it under the member";
    EXPECT_EQ(store->drafts["me"].description, "Typed while the id loads");
    // Another member's id: nothing of this form is saved for them.
    *uid = "someone-else";
    platform::invalidate(*h().container, currentUIDAsyncProvider);
    platform::invalidate(*h().container, currentUIDProvider);
    page()->storyField()->setText("More");
    advance(std::chrono::seconds(3));
    EXPECT_FALSE(store->drafts.count("someone-else"));
    EXPECT_EQ(store->drafts["me"].description, "Typed while the id loads");
}

TEST_F(CreateCasePageTest, KeepDraftStoresTheLastChangesOnTheWayOut) {
    open();
    page()->storyField()->setText("first");
    advance(std::chrono::seconds(3));
    ASSERT_TRUE(page()->draftStored());
    page()->storyField()->setText("first and last");
    router->go("/");
    settle();
    ASSERT_NE(find<Gtk::Button>(UnsavedChangesGuard::kKeepKey), nullptr);
    find<Gtk::Button>(UnsavedChangesGuard::kKeepKey)->clicked();
    settle();
    EXPECT_NE(find("home-page"), nullptr);
    EXPECT_EQ(store->drafts["me"].description, "first and last");
}

TEST_F(CreateCasePageTest, AnImportedTitleIsCheckedOnceBeforeItIsSent) {
    instagramV2 = true;
    imports->add({.id = "ig", .source = CaseImportSource::instagramExport,
                  .caption = "Calcified MB2 #endo @dr.lee"});
    imports->markPending("ig");
    open("/create-case?space-id=endo");
    EXPECT_EQ(page()->titleField()->text(), "Calcified MB2");
    EXPECT_FALSE(page()->titleEdited());
    pickCategory("endodontics");
    EXPECT_EQ(page()->titleField()->text(), "Calcified MB2") << "the imported title is not replaced by the suggestion";
    page()->createCase().ignore();
    settle();
    EXPECT_TRUE(h().posts->createdCases.empty());
    EXPECT_EQ(page()->titleField()->errorText(),
              std::optional<std::string>("Check this title for names or chart numbers, then press Create again."));
    page()->createCase().ignore();
    settle();
    ASSERT_EQ(h().posts->createdCases.size(), 1u);
    EXPECT_EQ(h().posts->createdCases[0].fields().title, "Calcified MB2");
    EXPECT_EQ(h().posts->createdCases[0].fields().titleIsDerived, std::optional<bool>(false));
}

TEST_F(CreateCasePageTest, TheImportedDraftsBannerFollowsTheDescriptionAndAnImportedPostIsRecorded) {
    instagramV2 = true;
    imports->add({.id = "ig", .source = CaseImportSource::instagramExport,
                  .caption = "Mrs Jane Doe, MRN 123456, crown on 19 @dr.lee", .fingerprint = "img1.jpg|1700000000"});
    imports->markPending("ig");
    open("/create-case?space-id=endo");
    const std::string hints =
        "This caption has an @mention, a name and a chart or record number. Remove anything that could identify a "
        "patient.";
    const std::string caption =
        "Your Instagram caption is now the description. Instagram captions often name or tag patients, or mention "
        "ages and visit dates. Edit it before you create this case.";
    const std::string check = "Check every photo for faces, names, dates and anything else that could identify a patient.";
    const std::string nothing = "Nothing is posted until you press Create Case.";
    EXPECT_EQ(quorvane::viewtest::labelTextsUnder(find("create-case-imported-banner")),
              (std::vector<std::string>{"Imported from Instagram", caption, hints, check, nothing, "Clear description"}));
    ASSERT_NE(find<Gtk::Label>("imported-draft-caption-hints"), nullptr);
    shot("create_case_imported_banner");
    // Editing the description redraws the hints.
    page()->storyField()->setText("Crown on 19, 45 y/o");
    settle();
    ASSERT_NE(find<Gtk::Label>("imported-draft-caption-hints"), nullptr);
    EXPECT_EQ(find<Gtk::Label>("imported-draft-caption-hints")->get_text(),
              "This caption has an age. Remove anything that could identify a patient.");
    auto* clear = find<Gtk::Button>("imported-draft-clear-description");
    ASSERT_NE(clear, nullptr);
    int minWidth = 0, naturalWidth = 0, minHeight = 0, naturalHeight = 0;
    clear->get_preferred_width(minWidth, naturalWidth);
    clear->get_preferred_height(minHeight, naturalHeight);
    EXPECT_GE(minWidth, 48);
    EXPECT_GE(minHeight, 48);
    clear->clicked();
    settle();
    EXPECT_EQ(page()->storyField()->text(), "");
    EXPECT_EQ(quorvane::viewtest::labelTextsUnder(find("create-case-imported-banner")),
              (std::vector<std::string>{"Imported from Instagram", check, nothing}));
    EXPECT_EQ(find("imported-draft-clear-description"), nullptr);
    // Created: the post goes into the member's ledger.
    page()->storyField()->setText("Crown on 19");
    page()->setAttestation(PhiAttestation::deidentified);
    pickCategory("endodontics");
    for (int i = 0; i < 2 && h().posts->createdCases.empty(); ++i) {
        page()->createCase().ignore();
        settle();
    }
    ASSERT_EQ(h().posts->createdCases.size(), 1u);
    const auto ledger = prefs->getStringList(InstagramImportLedger::keyFor("me"));
    ASSERT_TRUE(ledger);
    EXPECT_EQ(*ledger, (std::vector<std::string>{InstagramImportLedger::hashOf("img1.jpg|1700000000")}));
}

// A download of one post in memory.
class OnePostDownload : public InstagramExport {
public:
    std::vector<InstagramExportPost> list;
    InstagramMediaFor media;
    OnePostDownload() {
        InstagramExportPost p;
        p.id = "p0";
        p.caption = "Zirconia crown on 19 @dr.lee";
        p.images = {"media/posts/a.jpg"};
        list.push_back(p);
        media["p0"] = {"media/posts/a.jpg"};
    }
    const std::vector<InstagramExportPost>& posts() const override { return list; }
    const InstagramMediaFor& mediaFor() const override { return media; }
    platform::Future<std::optional<InstagramBytes>> read(const std::string&) override {
        return platform::makeReadyFuture(std::optional<InstagramBytes>(quorvane::testing::splitJpeg(40, 30)));
    }
    void close() override {}
};

TEST_F(CreateCasePageTest, TheInstagramImportIsOfferedAndTheDraftItOpensIsLoaded) {
    instagramV2 = true;
    InstagramImportPage::Operations ops;
    ops.choose = [] { return platform::makeReadyFuture(std::vector<std::string>{"/downloads/instagram.zip"}); };
    ops.open = [](std::vector<std::string>) {
        return platform::makeReadyFuture(std::shared_ptr<InstagramExport>(std::make_shared<OnePostDownload>()));
    };
    ops.build = [this](std::shared_ptr<InstagramExport>, InstagramExportPost post, std::optional<std::string> label) {
        CaseImportDraft d;
        d.id = "ig_1_" + post.id;
        d.source = CaseImportSource::instagramExport;
        const std::string path = writeJpeg("imported-" + post.id + ".jpg");
        d.files = {PickedFile::onDisk(path, std::string("image/jpeg"), fs::file_size(path))};
        d.caption = post.caption;
        d.label = std::move(label);
        d.fingerprint = post.fingerprint();
        return platform::makeReadyFuture(std::optional<CaseImportDraft>(d));
    };
    importOps = ops;
    open("/create-case?space-id=endo");
    auto* entry = find<Gtk::Button>("create-case-instagram-import");
    ASSERT_NE(entry, nullptr);
    entry->clicked();
    settle();
    auto* importPage = find<InstagramImportPage>("instagram-import-page");
    ASSERT_NE(importPage, nullptr);
    importPage->choose().ignore();
    settle();
    importPage->toggle("p0");
    importPage->createDrafts();
    settle();
    ASSERT_EQ(imports->drafts().size(), 1u);
    ASSERT_NE(find<Gtk::Button>(InstagramImportPage::openKey("ig_1_p0")), nullptr);
    find<Gtk::Button>(InstagramImportPage::openKey("ig_1_p0"))->clicked();
    settle();
    EXPECT_EQ(find("instagram-import-page"), nullptr) << "opening a draft closes the page";
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->storyField()->text(), "Zirconia crown on 19 @dr.lee");
    EXPECT_EQ(page()->titleField()->text(), "Zirconia crown on 19");
    EXPECT_NE(find("create-case-imported-banner"), nullptr);
    EXPECT_EQ(find("create-case-instagram-import"), nullptr) << "no entry while a draft is loaded";
    EXPECT_EQ(uploader()->state().files.size(), 1u);
}

TEST_F(CreateCasePageTest, ASharedDraftsBannerNamesItsSourceAndOffersNoClearing) {
    instagramV2 = true;
    imports->add({.id = "share", .source = CaseImportSource::shareSheet, .caption = "Mrs Jane Doe @dr.lee"});
    imports->markPending("share");
    open("/create-case?space-id=endo");
    EXPECT_EQ(quorvane::viewtest::labelTextsUnder(find("create-case-imported-banner")),
              (std::vector<std::string>{"Shared to Quorvane",
                                        "Check every photo for faces, names, dates and anything else that could "
                                        "identify a patient.",
                                        "Nothing is posted until you press Create Case."}));
    EXPECT_EQ(find("imported-draft-clear-description"), nullptr);
    EXPECT_EQ(find("imported-draft-caption-hints"), nullptr);
}

TEST_F(CreateCasePageTest, EachDialogOverThePageCountsOneSheet) {
    open();
    for (int i = 0; i < 2; ++i) {
        auto asked = CDialog{.title = "Over the page", .content = "Sheet"}.show(*page());
        settle();
        ASSERT_NE(find<Gtk::Button>(CDialog::kConfirmName), nullptr);
        find<Gtk::Button>(CDialog::kConfirmName)->clicked();
        settle();
    }
    EXPECT_EQ(page()->session()->sheets(), 2);
    router->go("/");
    settle();
    ASSERT_FALSE(sink->reports.empty());
    EXPECT_EQ(sink->reports.back().outcome, CaseCreateOutcome::abandoned);
    EXPECT_EQ(sink->reports.back().sheets, 2);
}

}  // namespace
}  // namespace createcase
}  // namespace postable_fakes
