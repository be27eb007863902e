// The profile photo views in a real window: the chooser's entries by its
// parameters, the picker's pictures and its hand-over with and without a
// crop, the Google photo offer against the local backend in this process,
// and the photo prompt banner with the posting gate.
#include <gtest/gtest.h>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/providers/user/current_user_controller.h"
#include "app/services/auth/social/social_auth.h"
#include "app/services/import/google_photo.h"
#include "app/services/import/pick_single_image.h"
#include "app/providers/user/profile_photo_requirement.h"
#include "app/utils/temporary_files.h"
#include "app/views/profile_photo/google_photo_offer.h"
#include "app/views/profile_photo/profile_photo_editing.h"
#include "app/views/profile_photo/profile_photo_prompt.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/services/realtime/realtime_test_support.h"
#include "tests/app/views/view_test_support.h"
#include "tests/devserver/dev_server_fixture.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

namespace vt = quorvane::viewtest;
using quorvane::PickedFile;
using quorvane::UserModel;

class ScriptedMember : public quorvane::CurrentUserController {
public:
    explicit ScriptedMember(std::optional<UserModel> member) : member_(std::move(member)) {}
    platform::Future<std::optional<UserModel>> build() override { return platform::makeReadyFuture(member_); }

private:
    std::optional<UserModel> member_;
};

UserModel memberNamed(const std::string& id, bool withPhoto) {
    UserModel m;
    m.id = id;
    m.firstName = "Dana";
    if (withPhoto) {
        quorvane::PhotoModel photo;
        photo.id = "photo-1";
        m.photo = photo;
    }
    return m;
}

// A picker that answers a file it was given, as the file chooser would.
class ChosenFile : public quorvane::SystemImagePicker {
public:
    platform::Future<std::optional<PickedFile>> pickImage(Gtk::Widget&, quorvane::ImagePickSourceKind kind,
                                                          int quality) override {
        ++calls;
        lastQuality = quality;
        lastKind = kind;
        return platform::makeReadyFuture(file);
    }
    std::optional<PickedFile> file;
    int calls = 0;
    int lastQuality = 0;
    quorvane::ImagePickSourceKind lastKind = quorvane::ImagePickSourceKind::other;
};

// An import whose answer is no answer this client knows.
class OddImport : public quorvane::StoredGooglePhotoService {
public:
    OddImport() : StoredGooglePhotoService(nullptr) {}
    platform::Future<std::vector<std::uint8_t>> preview() override {
        return platform::makeReadyFuture(quorvane::testing::splitJpeg(64, 64));
    }
    platform::Future<std::optional<std::string>> importPhoto() override {
        return platform::makeFailedFuture<std::optional<std::string>>(std::runtime_error("url is not text"));
    }
};

class ProfilePhotoViewsTest : public quorvane::devserver::testing::DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        vt::startGtk();
        prefs = std::make_shared<quorvane::testing::MemoryPreferences>();
        picker = std::make_shared<ChosenFile>();
    }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
        container.reset();
        client.reset();
        sso.reset();
        loop.runUntilIdle();
        quorvane::removeTemporaryFiles();
        DevServerTest::TearDown();
    }
    // Signed in as `email` (none: no backend), with the member as given.
    void open(std::optional<std::string> email, std::optional<UserModel> member,
              std::vector<platform::ProviderOverride> extra = {}) {
        std::vector<platform::ProviderOverride> overrides;
        if (email) {
            quorvane::ApiConfig config;
            config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server_->port());
            config.oauthClientId = "11111111-2222-3333-4444-555555555555";
            session.bearer = api().signIn(*email).access;
            quorvane::PollEtagInterceptor::instance()->clear();
            client = quorvane::VexoInstance::create(session.hooks(), std::nullopt, config);
            sso = quorvane::VexoInstance::create(session.hooks(), config.ssoBaseUrl(), config);
            overrides.push_back(quorvane::storedGooglePhotoServiceProvider.overrideWithValue(
                std::make_shared<quorvane::StoredGooglePhotoService>(client->client())));
            overrides.push_back(quorvane::socialAuthRepositoryProvider.overrideWithValue(
                std::make_shared<quorvane::SocialAuthRepository>(sso->client())));
        }
        overrides.push_back(quorvane::sharedPreferencesProvider.overrideWithValue(prefs));
        overrides.push_back(quorvane::systemImagePickerProvider.overrideWithValue(picker));
        overrides.push_back(quorvane::currentUserControllerProvider.overrideWith(
            [member] { return std::make_shared<ScriptedMember>(member); }));
        for (auto& o : extra) overrides.push_back(std::move(o));
        container = std::make_unique<platform::ProviderContainer>(quorvane::testing::withOverrides(std::move(overrides)));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 700);
        host = Gtk::make_managed<platform::OverlayHost>();
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        under = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        snackbars->add(*under);
        host->add(*snackbars);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
        window->show_all();
        vt::settle(loop);
    }
    template <class P>
    bool until(P done) {
        for (int i = 0; i < 30 && !done(); ++i) {
            loop.advance(std::chrono::seconds(11));
            vt::runUntil(loop, done);
        }
        return done();
    }
    // Without moving the virtual clock (a snackbar's four seconds).
    template <class P>
    bool untilNow(P done) {
        for (int i = 0; i < 10 && !done(); ++i) vt::runUntil(loop, done);
        return done();
    }
    Gtk::Widget* find(const std::string& name) {
        auto all = vt::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    template <class W>
    W* findAs(const std::string& name) {
        return dynamic_cast<W*>(find(name));
    }
    quorvane::UseGooglePhotoDialog* offerDialog() { return findAs<quorvane::UseGooglePhotoDialog>("use_google_photo_dialog"); }
    std::optional<bool> shownFlag() { return prefs->getBool(quorvane::kGooglePhotoOfferShownKey); }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    std::shared_ptr<quorvane::VexoInstance> client, sso;
    std::shared_ptr<quorvane::testing::MemoryPreferences> prefs;
    std::shared_ptr<ChosenFile> picker;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::OverlayHost* host = nullptr;
    platform::SnackbarHost* snackbars = nullptr;
    Gtk::Box* under = nullptr;
};

TEST_F(ProfilePhotoViewsTest, TheChooserOffersItsEntriesByParameters) {
    open(std::nullopt, std::nullopt);
    struct Case {
        bool google, remove;
    };
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        int deleted = 0, google = 0;
        quorvane::UploadImageDialogParams params;
        params.showDelete = c.remove;
        params.onDelete = [&] { ++deleted; };
        if (c.google) params.onUseGooglePhoto = [&] { ++google; };
        auto shown = quorvane::showUploadImageDialog(*under, params);
        vt::settle(loop);
        ASSERT_NE(find("upload_image_dialog"), nullptr);
        EXPECT_NE(find("upload_image_gallery"), nullptr);
        EXPECT_EQ(find("use_google_photo_option") != nullptr, c.google);
        EXPECT_EQ(find("upload_image_delete") != nullptr, c.remove);
        EXPECT_EQ(find("upload_image_camera"), nullptr);
        if (c.remove) {
            EXPECT_TRUE(find("upload_image_delete")->get_style_context()->has_class("danger"));
            findAs<Gtk::Button>("upload_image_delete")->clicked();
            vt::settle(loop);
            EXPECT_EQ(deleted, 1);
        } else if (c.google) {
            findAs<Gtk::Button>("use_google_photo_option")->clicked();
            vt::settle(loop);
            EXPECT_EQ(google, 1);
        } else {
            vt::sendKey(*window, loop, GDK_KEY_Escape);
        }
        EXPECT_TRUE(shown.isReady());
        EXPECT_EQ(find("upload_image_dialog"), nullptr);
    }
}

TEST_F(ProfilePhotoViewsTest, ThePickerShowsWhatItHasAndHandsOnTheFile) {
    open(std::nullopt, std::nullopt);
    const std::string path = quorvane::temporaryDirectory() + "/picked.jpg";
    auto saved = quorvane::saveBytesToTemporaryFile(quorvane::testing::splitJpeg(320, 240), "picked.jpg");
    ASSERT_TRUE(saved);
    picker->file = PickedFile::onDisk(path);

    quorvane::PhotoModel stored;
    stored.id = "photo-1";
    struct Case {
        std::optional<PickedFile> file;
        std::optional<quorvane::PhotoModel> photo;
        std::optional<std::string> url;
        const char* shown;
    };
    for (const Case& c : {Case{std::nullopt, std::nullopt, std::nullopt, "empty"},
                          Case{std::nullopt, std::nullopt, std::string(""), "empty"},
                          Case{std::nullopt, stored, std::string("https://example.test/a.jpg"), "photo"},
                          Case{PickedFile::onDisk(path), stored, std::nullopt, "file"}}) {
        quorvane::ProfileImageEditView view({.imageFile = c.file, .photo = c.photo, .imageUrl = c.url});
        EXPECT_EQ(view.shown(), c.shown);
        EXPECT_EQ(vt::findAll(&view, "profile_image_camera_badge").empty(), std::string(c.shown) == "empty");
    }

    // Without a cropper the picked file goes straight on, uncropped.
    std::vector<std::optional<PickedFile>> picked;
    auto* plain = Gtk::make_managed<quorvane::ProfileImageEditView>(quorvane::ProfileImageEditParams{
        .onImagePicked = [&](std::optional<PickedFile> f) { picked.push_back(f); }});
    under->pack_start(*plain, Gtk::PACK_SHRINK);
    plain->show();
    vt::settle(loop);
    plain->clicked();
    vt::settle(loop);
    findAs<Gtk::Button>("upload_image_gallery")->clicked();
    ASSERT_TRUE(until([&] { return !picked.empty(); }));
    EXPECT_EQ(picked.front()->path, path);
    EXPECT_EQ(picker->lastQuality, 50);
    EXPECT_EQ(picker->lastKind, quorvane::ImagePickSourceKind::gallery);

    // With the crop: the dialog opens, and its crop is what arrives.
    picked.clear();
    auto* cropping = Gtk::make_managed<quorvane::ProfileImageEditView>(quorvane::ProfileImageEditParams{
        .onImagePicked = [&](std::optional<PickedFile> f) { picked.push_back(f); },
        .cropper = quorvane::cropProfilePhoto});
    under->pack_start(*cropping, Gtk::PACK_SHRINK);
    cropping->show();
    vt::settle(loop);
    cropping->clicked();
    vt::settle(loop);
    findAs<Gtk::Button>("upload_image_gallery")->clicked();
    ASSERT_TRUE(until([&] { return findAs<Gtk::Button>("avatar_crop_confirm") != nullptr; }));
    findAs<Gtk::Button>("avatar_crop_confirm")->clicked();
    ASSERT_TRUE(until([&] { return !picked.empty(); }));
    ASSERT_TRUE(picked.front());
    EXPECT_NE(picked.front()->path, path);
    EXPECT_EQ(picked.front()->mimeType, std::optional<std::string>("image/jpeg"));
    auto header = platform::image::readHeader(picked.front()->readBytes());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 240);
    EXPECT_EQ(header->height, 240);
}

TEST_F(ProfilePhotoViewsTest, TheGoogleOfferIsMadeOnceAndImportsThePhoto) {
    open(std::string(quorvane::devserver::testing::kTestEmail), memberNamed(demoId(), false));
    auto offered = quorvane::maybeOfferGooglePhoto(*under, *container);
    ASSERT_TRUE(until([&] { return offerDialog() && offerDialog()->previewState() == "loaded"; }));
    EXPECT_EQ(shownFlag(), std::optional<bool>(true));
    EXPECT_NE(find("use_google_photo_preview"), nullptr);
    EXPECT_TRUE(offerDialog()->confirmButton().get_sensitive());
    vt::screenshotIfAsked(*window, "use_google_photo_dialog");
    offerDialog()->confirmButton().clicked();
    ASSERT_TRUE(untilNow([&] { return offered.isReady(); }));
    EXPECT_EQ(offerDialog(), nullptr);
    EXPECT_EQ(snackbars->currentMessage(), "Profile photo updated.");
    EXPECT_TRUE(api().get("/users/" + demoId(), session.bearer).body.contains("photo"));

    // Never again on this installation.
    auto again = quorvane::maybeOfferGooglePhoto(*under, *container);
    until([&] { return again.isReady(); });
    EXPECT_TRUE(again.isReady());
    EXPECT_EQ(offerDialog(), nullptr);
}

TEST_F(ProfilePhotoViewsTest, NoOfferForAMemberWithAPhotoOrWithoutAGooglePicture) {
    open(std::string(quorvane::devserver::testing::kTestEmail), memberNamed(demoId(), true));
    auto withPhoto = quorvane::maybeOfferGooglePhoto(*under, *container);
    until([&] { return withPhoto.isReady(); });
    EXPECT_TRUE(withPhoto.isReady());
    EXPECT_EQ(offerDialog(), nullptr);
    EXPECT_FALSE(shownFlag());

    window.reset();
    container.reset();
    open(memberEmail("sam-okafor"), memberNamed(quorvane::devserver::demoMemberId("sam-okafor"), false));
    auto withoutPicture = quorvane::maybeOfferGooglePhoto(*under, *container);
    until([&] { return withoutPicture.isReady(); });
    EXPECT_TRUE(withoutPicture.isReady());
    EXPECT_EQ(offerDialog(), nullptr);
    EXPECT_FALSE(shownFlag());

    // Asked directly, the preview's 404 reads as no picture and the
    // confirm stays off.
    auto shown = quorvane::showUseGooglePhotoDialog(*under);
    ASSERT_TRUE(until([&] { return offerDialog() && offerDialog()->previewState() == "failed"; }));
    EXPECT_EQ(offerDialog()->failureText(),
              "We could not find a Google photo for your account. Sign in with Google again, or choose a photo from "
              "your device.");
    EXPECT_FALSE(offerDialog()->confirmButton().get_sensitive());
    offerDialog()->cancelButton().clicked();
    ASSERT_TRUE(until([&] { return shown.isReady(); }));
    EXPECT_FALSE(shown.get());
    EXPECT_EQ(snackbars->currentMessage(), "");
}

TEST_F(ProfilePhotoViewsTest, AFailedImportShowsItsTextAndLetsTheMemberTryAgain) {
    open(memberEmail("marcus-chen"), memberNamed(quorvane::devserver::demoMemberId("marcus-chen"), false));
    server_->faults().failNext("POST", "/users/me/avatar/import", 429, 1);
    auto shown = quorvane::showUseGooglePhotoDialog(*under);
    ASSERT_TRUE(until([&] { return offerDialog() && offerDialog()->previewState() == "loaded"; }));
    offerDialog()->confirmButton().clicked();
    EXPECT_TRUE(offerDialog()->busy());
    EXPECT_FALSE(offerDialog()->cancelButton().get_sensitive());
    ASSERT_TRUE(until([&] { return !offerDialog()->busy(); }));
    EXPECT_EQ(offerDialog()->error(), std::optional<std::string>("Too many attempts. Try again in a minute."));
    EXPECT_TRUE(offerDialog()->confirmButton().get_sensitive());
    // The second try goes through.
    offerDialog()->confirmButton().clicked();
    ASSERT_TRUE(until([&] { return shown.isReady(); }));
    EXPECT_TRUE(shown.get());

    // Any other failure ends the wait the same way.
    window.reset();
    container.reset();
    open(std::nullopt, memberNamed("m", false),
         {quorvane::storedGooglePhotoServiceProvider.overrideWithValue(std::make_shared<OddImport>())});
    auto odd = quorvane::showUseGooglePhotoDialog(*under);
    ASSERT_TRUE(until([&] { return offerDialog() && offerDialog()->previewState() == "loaded"; }));
    offerDialog()->confirmButton().clicked();
    ASSERT_TRUE(until([&] { return !offerDialog()->busy(); }));
    EXPECT_EQ(offerDialog()->error(),
              std::optional<std::string>("Could not get your Google photo. Check your connection and try again."));
    EXPECT_TRUE(offerDialog()->cancelButton().get_sensitive());
    EXPECT_FALSE(odd.isReady());
}

TEST_F(ProfilePhotoViewsTest, TheBannerFollowsTheStatusAndTheGateAlwaysSaysNo) {
    const auto march = quorvane::ProfilePhotoRequirement::fromSetting("2027-03-01");
    EXPECT_EQ(quorvane::formatProfilePhotoDeadline(*march.deadline), "March 1");
    auto clock = std::make_shared<platform::FixedClock>(platform::DateTime::utc(2027, 2, 1));
    struct Case {
        bool photo;
        bool deadline;
        bool afterDeadline;
        bool showing;
        const char* text;
    };
    const Case cases[] = {
        {true, true, true, false, ""},
        {false, false, false, true, "Add your profile photo. So colleagues know who they are talking to."},
        {false, true, false, true,
         "Add your profile photo. Required from March 1, so colleagues know who they are talking to."},
        {false, true, true, true,
         "Add a profile photo to keep posting. Browsing, comments and messages still work. Posting comes back as "
         "soon as your photo is up."},
    };
    for (const Case& c : cases) {
        window.reset();
        container.reset();
        clock->set(c.afterDeadline ? platform::DateTime::utc(2027, 3, 2) : platform::DateTime::utc(2027, 2, 1));
        open(std::nullopt, memberNamed("m", c.photo),
             {quorvane::profilePhotoRequirementProvider.overrideWithValue(
                  c.deadline ? march : quorvane::ProfilePhotoRequirement{}),
              quorvane::profilePhotoClockProvider.overrideWithValue(clock.get())});
        auto* banner = Gtk::make_managed<quorvane::ProfilePhotoPromptBanner>();
        // The soft gate is announced, through a signal the toolkit knows.
        int announced = 0, warnings = 0;
        AtkObject* node = gtk_widget_get_accessible(GTK_WIDGET(banner->gobj()));
        const gulong told = g_signal_connect(node, "visible-data-changed",
                                             G_CALLBACK(+[](AtkObject*, gpointer n) { ++*static_cast<int*>(n); }),
                                             &announced);
        const guint handler = g_log_set_handler(
            "GLib-GObject", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer n) { ++*static_cast<int*>(n); }, &warnings);
        under->pack_start(*banner, Gtk::PACK_SHRINK);
        vt::settle(loop);
        g_log_remove_handler("GLib-GObject", handler);
        g_signal_handler_disconnect(node, told);
        EXPECT_EQ(warnings, 0) << c.text;
        EXPECT_EQ(announced > 0, c.afterDeadline && c.deadline && c.showing) << c.text;
        if (c.showing) EXPECT_STREQ(atk_object_get_name(node), c.text);
        EXPECT_EQ(banner->showing(), c.showing) << c.text;
        EXPECT_EQ(banner->get_visible(), c.showing) << c.text;
        // The row is made only for a banner that shows.
        EXPECT_EQ(vt::findAll(banner, "profile_photo_prompt_add", false).size(), c.showing ? 1u : 0u) << c.text;
        if (!c.showing) {
            auto gate = quorvane::ensureProfilePhotoForPosting(*under);
            vt::settle(loop);
            ASSERT_TRUE(gate.isReady());
            EXPECT_TRUE(gate.get());
            continue;
        }
        EXPECT_EQ(banner->text(), c.text);
        vt::paintFrames(*window, loop, 1);
        EXPECT_TRUE(banner->addButton().get_mapped()) << c.text;
        const bool soft = c.afterDeadline && c.deadline;
        EXPECT_EQ(banner->get_style_context()->has_class("error-container"), soft);
        EXPECT_EQ(banner->laterButton().get_visible(), !soft);
        if (!soft) {
            auto gate = quorvane::ensureProfilePhotoForPosting(*under);
            vt::settle(loop);
            ASSERT_TRUE(gate.isReady());
            EXPECT_TRUE(gate.get());
            banner->laterButton().clicked();
            vt::settle(loop);
            EXPECT_FALSE(banner->get_visible());
            continue;
        }
        // The soft gate: a dialog whichever way it is answered, and false.
        vt::screenshotIfAsked(*window, "profile_photo_prompt_soft_gate");
        for (const char* answer : {"profile_photo_gate_later", "profile_photo_gate_add"}) {
            auto gate = quorvane::ensureProfilePhotoForPosting(*under);
            vt::settle(loop);
            ASSERT_NE(find("profile_photo_gate_dialog"), nullptr);
            findAs<Gtk::Button>(answer)->clicked();
            vt::settle(loop);
            ASSERT_TRUE(gate.isReady());
            EXPECT_FALSE(gate.get()) << answer;
            EXPECT_EQ(find("profile_photo_gate_dialog"), nullptr);
        }
    }
}

}  // namespace
