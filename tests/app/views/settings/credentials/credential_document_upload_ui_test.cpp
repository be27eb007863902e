// The document upload dialog in a window against a loopback backend and
// storage: the 5 MB boundary, the size line, Upload only with the tick and a
// title, a failure that keeps the file, title and tick, a stored document,
// and a dialog closed mid-upload that is never touched.
#include "app/views/settings/credentials/widgets/credential_document_upload.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/window.h>

#include <condition_variable>
#include <mutex>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/credentials/vault_providers.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/storage_upload_vexo.h"
#include "platform/state/providers.h"
#include "platform/ui/capture.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

class DocumentUploadDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();  // the app's theme, as the screenshots show it
        auto& s = server.server();
        s.Post("/api/credential-documents/sign", [this](const httplib::Request&, httplib::Response& res) {
            {
                std::unique_lock lock(mutex);
                ++signs;
                released.wait_for(lock, std::chrono::seconds(10), [this] { return !holdSign; });
            }
            if (signRefused) {
                res.status = 422;
                return res.set_content(R"({"error": "bad_type", "message": "Try a PDF instead."})", "application/json");
            }
            res.set_content(nlohmann::json{{"object_path", "m1/doc"},
                                           {"upload_url", server.url("/storage/m1/doc")},
                                           {"headers", {{"Content-Type", "application/pdf"}}}}
                                .dump(),
                            "application/json");
        });
        s.Put("/storage/m1/doc", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        s.Post("/api/credential-documents/confirm", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"document": {"id": "doc-1", "title": "CPR card"}})", "application/json");
        });
        server.start();
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "tok";
        PollEtagInterceptor::instance()->clear();
        platform::StorageUploadOptions upload;
        upload.httpsOnly = false;
        api = std::make_shared<CredentialVaultApi>(VexoInstance::create(session.hooks(), std::nullopt, config),
                                                   platform::createStorageUploadVexo(upload));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1440, 900);
        dialog = Gtk::make_managed<CredentialDocumentUploadDialog>(
            api, "Credential document", "Attach card or certificate",
            [this](Gtk::Widget&) { return platform::makeReadyFuture(nextPick); },
            [this](VaultDocument d) { stored = d; }, [this] { cancelled = true; });
        dialog->set_halign(Gtk::ALIGN_CENTER);
        dialog->set_valign(Gtk::ALIGN_CENTER);
        window->add(*dialog);
        window->show_all();
        viewtest::settle(loop);
    }
    void TearDown() override {
        release();
        window.reset();
        loop.runUntilIdle();
    }
    void choose(std::uint64_t size, const std::string& name = "card.pdf") {
        VaultFilePick pick;
        pick.name = name;
        pick.sizeBytes = size;
        if (size <= kMaxVaultDocumentBytes) pick.bytes = std::make_shared<const std::vector<std::uint8_t>>(size, 1);
        nextPick = pick;
        dialog->chooseButton().clicked();
        viewtest::settle(loop);
    }
    void settleUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i) loop.runUntil(done, std::chrono::milliseconds(20));
        viewtest::settle(loop);
    }
    void release() {
        std::lock_guard lock(mutex);
        holdSign = false;
        released.notify_all();
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    ApiConfig config;
    std::shared_ptr<CredentialVaultApi> api;
    std::unique_ptr<Gtk::Window> window;
    CredentialDocumentUploadDialog* dialog = nullptr;
    std::optional<VaultFilePick> nextPick;
    std::optional<VaultDocument> stored;
    bool cancelled = false;
    std::mutex mutex;
    std::condition_variable released;
    bool holdSign = false;
    bool signRefused = false;
    int signs = 0;
};

TEST_F(DocumentUploadDialogTest, TheFiveMegabyteBoundaryAndTheSizeLine) {
    EXPECT_EQ(dialog->chooseButton().get_label(), "Choose file");
    choose(1025);
    EXPECT_EQ(dialog->fileLine().get_text(), "card.pdf (2 KB)");
    EXPECT_EQ(dialog->chooseButton().get_label(), "Change file");
    choose(5242880);
    ASSERT_TRUE(dialog->picked());
    EXPECT_FALSE(dialog->errorLine().get_visible());
    choose(5242881);
    EXPECT_FALSE(dialog->picked()) << "the earlier pick is dropped too";
    EXPECT_EQ(dialog->errorLine().get_text(), "That file is over 5 MB. Choose a smaller file.");
    EXPECT_TRUE(dialog->errorLine().get_visible());
}

TEST_F(DocumentUploadDialogTest, UploadOnlyWithTheTickAndATitle) {
    EXPECT_FALSE(dialog->uploadButton().get_sensitive());
    choose(2048);
    EXPECT_FALSE(dialog->uploadButton().get_sensitive()) << "not ticked";
    dialog->noPatientInfo().set_active(true);
    EXPECT_TRUE(dialog->uploadButton().get_sensitive());
    dialog->titleEntry().set_text("   ");
    EXPECT_FALSE(dialog->uploadButton().get_sensitive()) << "a blank title";
    dialog->titleEntry().set_text("CPR card");
    EXPECT_TRUE(dialog->uploadButton().get_sensitive());
}

// What the window draws now, into QUORVANE_SCREENSHOT_DIR when that is set.
void drawnScreenshotIfAsked(Gtk::Window& window, const std::string& name) {
    const char* dir = std::getenv("QUORVANE_SCREENSHOT_DIR");
    if (!dir) return;
    g_mkdir_with_parents(dir, 0755);
    // The look a change settles on, not a frame of its transition.
    GtkSettings* settings = gtk_settings_get_default();
    gboolean animations = TRUE;
    g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
    g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
    // Layout waits for the next frame; the picture is taken at once.
    gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
    uitest::pumpGtk();
    if (auto image = platform::captureWindow(window)) platform::writeCapture(*image, std::string(dir) + "/" + name + ".png");
    g_object_set(settings, "gtk-enable-animations", animations, nullptr);
}

// The dialog found in `widget`'s tree.
CredentialDocumentUploadDialog* uploadDialogIn(Gtk::Widget& widget) {
    if (auto* d = dynamic_cast<CredentialDocumentUploadDialog*>(&widget)) return d;
    auto* container = dynamic_cast<Gtk::Container*>(&widget);
    if (container == nullptr) return nullptr;
    for (Gtk::Widget* child : container->get_children())
        if (auto* d = uploadDialogIn(*child)) return d;
    return nullptr;
}

TEST_F(DocumentUploadDialogTest, OpenedOverAPageItStoresTheDocumentOrAnswersNoneOnCancel) {
    window->remove();
    dialog = nullptr;
    auto* host = Gtk::make_managed<platform::OverlayHost>();
    auto* page = Gtk::make_managed<Gtk::Label>("Credentials & CE");
    host->add(*page);
    window->add(*host);
    window->show_all();
    viewtest::settle(loop);
    platform::ProviderContainer::Options o;
    o.overrides.push_back(credentialVaultApiProvider.overrideWithValue(api));
    platform::ProviderContainer container(std::move(o));
    VaultFilePicker picker = [this](Gtk::Widget&) { return platform::makeReadyFuture(nextPick); };
    VaultFilePick pick;
    pick.name = "bls-card.pdf";
    pick.sizeBytes = 183500;
    pick.bytes = std::make_shared<const std::vector<std::uint8_t>>(183500, 1);
    nextPick = pick;

    auto cancelled = showCredentialDocumentUpload(*page, container, "Credential document", "Attach card or certificate", picker);
    viewtest::settle(loop);
    CredentialDocumentUploadDialog* shown = uploadDialogIn(*window);
    ASSERT_NE(shown, nullptr) << "opened inside the window";
    shown->cancelButton().clicked();
    ASSERT_TRUE(loop.runUntil([&] { return cancelled.isReady(); }));
    EXPECT_FALSE(cancelled.get());
    viewtest::settle(loop);
    EXPECT_EQ(uploadDialogIn(*window), nullptr);

    auto upload = showCredentialDocumentUpload(*page, container, "Credential document", "Attach card or certificate", picker);
    viewtest::settle(loop);
    shown = uploadDialogIn(*window);
    ASSERT_NE(shown, nullptr);
    shown->chooseButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(shown->fileLine().get_text(), "bls-card.pdf (180 KB)");
    shown->noPatientInfo().set_active(true);
    shown->titleEntry().set_text("CPR card");
    viewtest::settle(loop);
    drawnScreenshotIfAsked(*window, "credential-document-upload-1440");
    window->resize(900, 700);
    viewtest::settle(loop);
    drawnScreenshotIfAsked(*window, "credential-document-upload-900");
    shown->uploadButton().clicked();
    settleUntil([&] { return upload.isReady(); });
    ASSERT_TRUE(upload.isReady());
    ASSERT_TRUE(upload.get());
    EXPECT_EQ(upload.get()->id, "doc-1");
    EXPECT_EQ(uploadDialogIn(*window), nullptr) << "closed with its result";
}

TEST_F(DocumentUploadDialogTest, AFailureKeepsFileTitleAndTickAndATryAgainStores) {
    choose(2048);
    dialog->noPatientInfo().set_active(true);
    dialog->titleEntry().set_text("  CPR card ");
    signRefused = true;
    dialog->uploadButton().clicked();
    settleUntil([&] { return dialog->errorLine().get_visible(); });
    EXPECT_EQ(dialog->errorLine().get_text(), "Try a PDF instead.");
    EXPECT_TRUE(dialog->picked());
    EXPECT_TRUE(dialog->noPatientInfo().get_active());
    EXPECT_EQ(dialog->titleEntry().get_text(), "  CPR card ");
    EXPECT_TRUE(dialog->uploadButton().get_sensitive());
    EXPECT_FALSE(stored);

    signRefused = false;
    dialog->uploadButton().clicked();
    settleUntil([&] { return stored.has_value(); });
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, "doc-1");
    EXPECT_EQ(signs, 2) << "a new attempt signs anew";
    const auto confirm = server.last();
    EXPECT_EQ(confirm.path, "/api/credential-documents/confirm");
    EXPECT_EQ(nlohmann::json::parse(confirm.body),
              (nlohmann::json{{"object_path", "m1/doc"}, {"title", "CPR card"}, {"no_patient_info", true}}));
}

TEST_F(DocumentUploadDialogTest, ADialogClosedMidUploadIsNeverTouched) {
    choose(2048);
    dialog->noPatientInfo().set_active(true);
    {
        std::lock_guard lock(mutex);
        holdSign = true;
    }
    dialog->uploadButton().clicked();
    EXPECT_FALSE(dialog->uploadButton().get_sensitive()) << "uploading";
    EXPECT_FALSE(dialog->cancelButton().get_sensitive());
    for (int i = 0; i < 200 && server.count("/api/credential-documents/sign") == 0; ++i)
        loop.runUntil([] { return false; }, std::chrono::milliseconds(10));
    ASSERT_EQ(server.count("/api/credential-documents/sign"), 1u);
    window.reset();
    dialog = nullptr;
    release();
    for (int i = 0; i < 50; ++i) loop.runUntil([] { return false; }, std::chrono::milliseconds(10));
    EXPECT_FALSE(stored) << "no result reaches a dialog that has gone";
}

}  // namespace
}  // namespace quorvane
