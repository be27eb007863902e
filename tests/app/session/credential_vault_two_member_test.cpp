// Member A's vault loaded and A's document upload held on the wire when A
// signs out and member B signs in: B's values are B's alone, and A's
// confirm never goes out under B's token. A's capture on its review page,
// held mid-read, closes with A's session.
#include "tests/app/session/two_member_harness.h"

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/providers/credentials/vault_providers.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "app/views/settings/credentials/bulk/ce_bulk_controller.h"
#include "app/views/settings/credentials/bulk/ce_bulk_review_page.h"
#include "app/views/settings/credentials/bulk/ce_capture_start.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane::two_member {
namespace {

class CredentialVaultTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/api/credentials", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            nlohmann::json credential{{"id", member + "-licence"}, {"kind", "state_license"}, {"number_masked", member}};
            res.set_content(nlohmann::json{{"credentials", nlohmann::json::array({credential})}}.dump(),
                            "application/json");
        });
        server.server().Post("/api/ce-entries/extract", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                extracts.push_back(bearerMemberOf(req).value_or(""));
            }
            res.set_content(R"({"entry": {"id": "draft"}, "extraction": {"confidence": 0.9}})", "application/json");
        });
        server.server().Post("/api/credential-documents/sign", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                signs.push_back(member);
            }
            res.set_content(nlohmann::json{{"object_path", member + "/doc"},
                                           {"upload_url", server.url("/storage/" + member + "/doc")},
                                           {"headers", {{"Content-Type", "application/pdf"}}}}
                                .dump(),
                            "application/json");
        });
        server.server().Put(R"(/storage/.*)", [this](const httplib::Request&, httplib::Response& res) {
            hold.pass();
            res.status = 200;
        });
        server.server().Post("/api/credential-documents/confirm", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                confirms.push_back(bearerMemberOf(req).value_or("") + ":" + req.body);
            }
            res.set_content(R"({"document": {"id": "doc"}})", "application/json");
        });
    }
    std::vector<std::string> credentialIds() {
        auto v = platform::read(*container, vaultCredentialsProvider);
        std::vector<std::string> out;
        if (v.hasValue() && !v.isLoading() && !v.hasError())
            for (const VaultCredential& c : *v.value()) out.push_back(c.id);
        return out;
    }

    WireHold hold;
    std::vector<std::string> confirms;
    std::vector<std::string> signs;
    std::vector<std::string> extracts;
};

TEST_F(CredentialVaultTwoMemberTest, AsVaultAndHeldUploadNeverReachB) {
    auto watch = platform::listen(*container, vaultCredentialsProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return !credentialIds().empty(); }));
    EXPECT_EQ(credentialIds(), std::vector<std::string>{std::string(kMemberA) + "-licence"});

    hold.hold();
    std::shared_ptr<CredentialVaultApi> vault = platform::read(*container, credentialVaultApiProvider);
    auto upload = CredentialVaultApi::uploadDocument(
        vault, "application/pdf", std::make_shared<const std::vector<std::uint8_t>>(64, 1), "Licence card");
    ASSERT_TRUE(settleOpen([&] { return hold.arrived() == 1; }));

    switchToB();
    ASSERT_TRUE(settleOpen([&] {
        const auto ids = credentialIds();
        return !ids.empty() && ids.front() == std::string(kMemberB) + "-licence";
    }));
    hold.release();
    settleOpen([&] { return upload.isReady(); });
    settleFor(300ms);

    EXPECT_TRUE(upload.isReady());
    EXPECT_TRUE(upload.hasError()) << "A's upload stops with A's session";
    upload.ignore();
    EXPECT_EQ(credentialIds(), std::vector<std::string>{std::string(kMemberB) + "-licence"});
    std::lock_guard<std::mutex> lock(backendMutex);
    EXPECT_TRUE(confirms.empty()) << confirms.front();
    watch.close();
}

TEST_F(CredentialVaultTwoMemberTest, AsCaptureHeldMidReadSendsNothingUnderBsToken) {
    hold.hold();
    std::shared_ptr<CredentialVaultApi> vault = platform::read(*container, credentialVaultApiProvider);
    auto capture = CeBulkController::create(CeBulkVault::over(vault), "home", nullptr);
    std::vector<CeCaptureFile> files;
    for (int i = 0; i < 4; ++i) {
        CeCaptureFile f;
        f.name = "ce-" + std::to_string(i) + ".pdf";
        f.contentType = "application/pdf";
        f.sizeBytes = 64;
        f.bytes = std::make_shared<const std::vector<std::uint8_t>>(64, static_cast<std::uint8_t>(i));
        files.push_back(f);
    }
    capture->addFiles(files, "file");
    ASSERT_TRUE(settleOpen([&] { return hold.arrived() == 3; })) << "three reads at once, the fourth waiting";

    switchToB();
    hold.release();
    settleOpen([&] { return capture->readingCount() == 0; });
    settleFor(300ms);

    EXPECT_EQ(capture->readingCount(), 0);
    EXPECT_EQ(capture->failedCount(), 4);
    std::lock_guard<std::mutex> lock(backendMutex);
    EXPECT_EQ(signs, std::vector<std::string>(3, std::string(kMemberA))) << "the waiting read signed nothing under B";
    EXPECT_TRUE(confirms.empty());
    EXPECT_TRUE(extracts.empty());
}

TEST_F(CredentialVaultTwoMemberTest, AsReviewPageClosesWithAsSessionAndNothingOfItReachesB) {
    uitest::ensureGtk();
    Gtk::Label* home = nullptr;
    platform::RouterConfig cfg;
    cfg.routes = {
        platform::GoRoute{.path = "/", .builder = [&home](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                              home = Gtk::make_managed<Gtk::Label>("home");
                              return home;
                          }},
        platform::GoRoute{.path = "/settings/credentials", .name = "settings-credentials",
                          .builder = [](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                              return Gtk::make_managed<Gtk::Label>("credentials");
                          }}};
    auto router = platform::Router::create(cfg);
    router->attachContainer(container.get());
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 700);
    auto* snackbars = Gtk::make_managed<platform::SnackbarHost>();
    auto* overlays = Gtk::make_managed<platform::OverlayHost>();
    overlays->add(*platform::createNavigator(router));
    snackbars->add(*overlays);
    window->add(*snackbars);
    platform::ProviderScope::attach(*window, *container);
    window->show_all();
    viewtest::settle(loop);
    ASSERT_NE(home, nullptr);

    hold.hold();
    CeCaptureOptions options;
    options.source = "home";
    options.files.emplace();
    for (int i = 0; i < 4; ++i) {
        CeCaptureFile f;
        f.name = "ce-" + std::to_string(i) + ".pdf";
        f.contentType = "application/pdf";
        f.sizeBytes = 64;
        f.bytes = std::make_shared<const std::vector<std::uint8_t>>(64, static_cast<std::uint8_t>(i));
        options.files->push_back(f);
    }
    options.attest = [](std::size_t) { return platform::makeReadyFuture(true); };
    options.track = [](const std::string&, const nlohmann::ordered_json&) {};
    auto capture = startCeCapture(*home, std::move(options));
    ASSERT_TRUE(settleOpen([&] { return hold.arrived() == 3; }));
    const auto reviewShown = [&]() -> CeBulkReviewPage* {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "ceBulk.page"))
            if (auto* p = dynamic_cast<CeBulkReviewPage*>(w); p && p->get_mapped()) return p;
        return nullptr;
    };
    ASSERT_TRUE(settleOpen([&] { return reviewShown() != nullptr; }));
    const std::shared_ptr<CeBulkController> controller = reviewShown()->controller();

    switchToB();
    viewtest::settle(loop);
    EXPECT_TRUE(controller->disposed());
    EXPECT_EQ(reviewShown(), nullptr) << "the review closed with A's session";
    ASSERT_NE(router->top(), nullptr);
    EXPECT_FALSE(router->top()->page) << "the review left the stack";
    hold.release();
    settleOpen([&] { return capture.isReady(); });
    settleFor(300ms);
    viewtest::settle(loop);

    ASSERT_TRUE(capture.isReady());
    EXPECT_FALSE(capture.get().has_value());
    EXPECT_EQ(router->location(), "/") << "B is not taken to the credentials page";
    EXPECT_EQ(snackbars->currentMessage().rfind("Added", 0), std::string::npos) << snackbars->currentMessage();
    {
        std::lock_guard<std::mutex> lock(backendMutex);
        EXPECT_EQ(signs, std::vector<std::string>(3, std::string(kMemberA)));
        EXPECT_TRUE(confirms.empty());
        EXPECT_TRUE(extracts.empty());
    }
}

}  // namespace
}  // namespace quorvane::two_member
