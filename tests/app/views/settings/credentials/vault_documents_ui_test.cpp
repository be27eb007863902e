// A stored document opened again: only an https link with a host reaches the
// desktop; anything else, an empty link or a refusal shows a plain notice,
// and a screen that has gone is left alone. The content type a picked file
// is signed as, and the panels of a failed load.
#include "app/views/settings/credentials/widgets/vault_documents.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "app/views/shared/npi/npi_links.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

TEST(VaultDocumentsTest, ContentTypeOfAPickedFile) {
    struct Case {
        const char* name;
        const char* reported;
        const char* type;
    };
    const Case cases[] = {
        {"licence.PDF", "", "application/pdf"},     {"card.png", "", "image/png"},
        {"scan.HEIC", "", "image/heic"},            {"photo.webp", "", "image/webp"},
        {"photo.jpg", "", "image/jpeg"},            {"photo.JPEG", "", "image/jpeg"},
        {"no-extension", "", "image/jpeg"},         {"archive.tar.pdf", "", "application/pdf"},
        {"licence.pdf", "image/png", "image/png"},  {"trailing.", "", "image/jpeg"},
    };
    for (const auto& c : cases) EXPECT_EQ(contentTypeFor(c.name, c.reported), c.type) << c.name;
    EXPECT_EQ(vaultFileSizeText(1025), "(2 KB)");
    EXPECT_EQ(vaultFileSizeText(1024), "(1 KB)");
    EXPECT_EQ(vaultFileSizeText(0), "(0 KB)");
    EXPECT_EQ(kMaxVaultDocumentBytes, 5242880u);
}

TEST(VaultDocumentsTest, OnlyHttpsLinksWithAHostOpen) {
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://storage.example.com/doc.pdf?sig=1", true},
        {"HTTPS://storage.example.com/doc.pdf", true},
        {"http://storage.example.com/doc.pdf", false},
        {"file:///etc/passwd", false},
        {"quorvane-handler://open", false},
        {"javascript:alert(1)", false},
        {"https:///no-host", false},
        {"https://user@storage.example.com/doc", false},
        {"", false},
        {"not a url", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOpenableDocumentUrl(c.url), c.opens) << c.url;
}

TEST(VaultStatesTest, TheErrorPanelShowsTheVaultsMessageOrTheUnavailablePanel) {
    gtk_init_check(nullptr, nullptr);
    Gtk::Main::init_gtkmm_internals();
    struct Case {
        std::exception_ptr error;
        bool unavailable;
        std::string message;
    };
    const Case cases[] = {
        {std::make_exception_ptr(CredentialVaultException(503, std::nullopt, std::nullopt)), true, ""},
        {std::make_exception_ptr(CredentialVaultException(200, std::string("credential_vault_unavailable"), std::nullopt)),
         true, ""},
        {std::make_exception_ptr(CredentialVaultException(503, std::string("maintenance"), std::string("<b>Back soon</b>"))),
         false, "<b>Back soon</b>"},
        {std::make_exception_ptr(std::runtime_error("socket closed")), false, "Something went wrong. Please try again."},
        {nullptr, false, "Something went wrong. Please try again."},
    };
    for (const auto& c : cases) {
        int retries = 0;
        Gtk::Box holder;
        auto* panel = Gtk::make_managed<VaultErrorState>(c.error, [&] { ++retries; });
        holder.add(*panel);
        EXPECT_EQ(panel->showsUnavailable(), c.unavailable) << c.message;
        EXPECT_EQ(isVaultUnavailable(c.error), c.unavailable) << c.message;
        if (c.unavailable) {
            EXPECT_EQ(panel->retryButton(), nullptr);
            continue;
        }
        EXPECT_EQ(panel->shownMessage(), c.message);
        ASSERT_NE(panel->retryButton(), nullptr);
        panel->retryButton()->clicked();
        EXPECT_EQ(retries, 1);
    }
    VaultUnavailableState unavailable;
    EXPECT_EQ(unavailable.get_name(), "credentialVault.unavailable");
    SmallChip chip("Draft", "#fde68a", "#78350f", std::string("edit"));
    EXPECT_TRUE(chip.get_style_context()->has_class("vault-small-chip"));
}

class OpenVaultDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        gtk_init_check(nullptr, nullptr);
        Gtk::Main::init_gtkmm_internals();
        server.server().Get(R"(/api/credential-documents/([^/]+)/url)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1];
            if (id == "refused") {
                res.status = 403;
                return res.set_content(R"({"error": "forbidden", "message": "Not your document."})", "application/json");
            }
            auto it = links.find(id);
            res.set_content(it == links.end() ? std::string("{}") : nlohmann::json{{"url", it->second}}.dump(),
                            "application/json");
        });
        server.start();
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "tok";
        PollEtagInterceptor::instance()->clear();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        ExternalUrlLauncher launcher;
        launcher.canLaunch = [](const std::string&) { return platform::makeReadyFuture(true); };
        launcher.launch = [this](const std::string& url) {
            launched.push_back(url);
            return platform::makeReadyFuture(true);
        };
        o.overrides.push_back(externalUrlLauncherProvider.overrideWithValue(launcher));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        host = Gtk::make_managed<platform::SnackbarHost>();
        page = Gtk::make_managed<Gtk::Box>();
        host->add(*page);
        window->add(*host);
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }
    std::string open(const std::string& id) {
        auto f = openVaultDocument(*page, *container, id);
        EXPECT_TRUE(loop.runUntil([&] { return f.isReady(); }));
        viewtest::settle(loop);
        return host->currentMessage();
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    ApiConfig config;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* host = nullptr;
    Gtk::Box* page = nullptr;
    std::map<std::string, std::string> links{{"good", "https://storage.example.com/doc.pdf?sig=1"},
                                             {"file", "file:///etc/passwd"},
                                             {"custom", "quorvane-handler://x"}};
    std::vector<std::string> launched;
};

TEST_F(OpenVaultDocumentTest, AnHttpsLinkOpensOutsideTheApp) {
    EXPECT_EQ(open("good"), "");
    EXPECT_EQ(launched, std::vector<std::string>{"https://storage.example.com/doc.pdf?sig=1"});
}

TEST_F(OpenVaultDocumentTest, AnyOtherLinkOrNoneShowsTheNoticeAndOpensNothing) {
    for (const char* id : {"file", "custom", "missing"}) {
        EXPECT_EQ(open(id), "Could not open the document.") << id;
        host->clearSnackbars();
    }
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(open("refused"), "Not your document.");
}

TEST_F(OpenVaultDocumentTest, AScreenThatHasGoneIsLeftAlone) {
    auto f = openVaultDocument(*page, *container, "file");
    static_cast<Gtk::Container*>(host)->remove(*page);
    page = nullptr;
    EXPECT_TRUE(loop.runUntil([&] { return f.isReady(); }));
    viewtest::settle(loop);
    EXPECT_EQ(host->currentMessage(), "");
    EXPECT_TRUE(launched.empty());
}

}  // namespace
}  // namespace quorvane
