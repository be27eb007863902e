// The update gate in a real window on the virtual clock, its checker against
// an https manifest server on loopback.
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/config/quorvane_app/snack_bar_hosts.h"
#include "app/startup/desktop_update_gate.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo.h"
#include "platform/ui/snackbar_host.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/http/test_tls.h"
#include "tests/platform/ui/ui_test_support.h"

using namespace quorvane;
using platform::Future;
using platform::Promise;

namespace {

constexpr const char* kDownload = "https://downloads.quorvane.test/linux/quorvane-1.5.0.tar.gz";

std::string manifest(const std::string& version, const std::string& minimum = "") {
    std::string body = R"({"version":")" + version + R"(","releaseNotesUrl":null,)";
    if (!minimum.empty()) body += R"("minimumVersion":")" + minimum + R"(",)";
    return body + R"("platforms":{"linux":{"url":")" + kDownload + R"("}}})";
}

template <class W>
std::vector<W*> findAll(Gtk::Widget& root) {
    std::vector<W*> out;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
        if (auto* hit = dynamic_cast<W*>(&w)) out.push_back(hit);
        if (auto* c = dynamic_cast<Gtk::Container*>(&w))
            for (Gtk::Widget* child : c->get_children()) walk(*child);
    };
    walk(root);
    return out;
}

Gtk::Button* buttonNamed(Gtk::Widget& root, const std::string& name) {
    for (Gtk::Button* b : findAll<Gtk::Button>(root))
        if (b->get_name() == name) return b;
    return nullptr;
}

bool showsText(Gtk::Widget& root, const std::string& text) {
    for (Gtk::Label* l : findAll<Gtk::Label>(root))
        if (l->get_text() == text) return true;
    return false;
}

class DesktopUpdateGateTest : public UiTest {
protected:
    DesktopUpdateGateTest() {
        content->remove(*below);
        server.server().Get("/manifest.json", [this](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(answer, "application/json");
        });
        server.start();
    }
    ~DesktopUpdateGateTest() override { messenger.reset(); }

    // Draws frames one by one, as many as the gate asks for.
    int drawRequestedFrames() {
        int frames = 0;
        while (loop.pumpFrame() && frames < 100) {
            ++frames;
            pump();
        }
        return frames;
    }

    std::string manifestUrl() { return server.url("/manifest.json", "https"); }

    std::shared_ptr<platform::Vexo> trustingClient() {
        platform::BaseOptions options;
        options.trustedRootsFile = certificate.certPath();
        return platform::Vexo::create(options);
    }

    DesktopUpdateChecker checker(std::string running = "1.4.0+12") {
        return DesktopUpdateChecker(manifestUrl(), "downloads.quorvane.test", trustingClient(), [running] {
            return platform::makeReadyFuture(std::optional<std::string>(running));
        });
    }

    // The application: a root snackbar host with the root messenger on it.
    Gtk::Widget* application() {
        ++appsBuilt;
        auto* host = Gtk::make_managed<platform::SnackbarHost>();
        host->add(*Gtk::make_managed<Gtk::Label>("The application"));
        if (withMessenger) messenger = std::make_unique<RootSnackbarMessenger>(*host, [] { return true; });
        rootHost = host;
        return host;
    }

    DesktopUpdateGate* mount(std::optional<DesktopUpdateChecker> check) {
        DesktopUpdateGate::Options options;
        options.child = [this] { return application(); };
        options.checker = std::move(check);
        options.openUrl = [this](const std::string& url) { opened.push_back(url); };
        auto* gate = Gtk::make_managed<DesktopUpdateGate>(std::move(options));
        content->pack_start(*gate);
        window->show_all();
        pump();
        return gate;
    }

    // Real time for the answer from the server thread, then the loop's work.
    void settle(const std::function<bool()>& done) {
        loop.runUntil(done);
        pump();
    }

    testing_http::TestCertificate certificate{"127.0.0.1"};
    testing_http::LoopbackServer server{
        std::make_unique<httplib::SSLServer>(certificate.certPath().c_str(), certificate.keyPath().c_str())};
    int status = 200;
    std::string answer = manifest("1.4.0+12");
    std::unique_ptr<RootSnackbarMessenger> messenger;
    platform::SnackbarHost* rootHost = nullptr;
    int appsBuilt = 0;
    bool withMessenger = true;
    std::vector<std::string> opened;
};

TEST(DesktopUpdateSwitch, OnlyWithTheSwitchAndAnHttpsManifest) {
    EXPECT_FALSE(desktopUpdateCheckEnabled());  // the build's default
    struct Case {
        DesktopUpdateSettings settings;
        bool enabled;
    } cases[] = {
        {{false, "https://updates.quorvane.test/m.json", "downloads.quorvane.test"}, false},
        {{true, "https://updates.quorvane.test/m.json", "downloads.quorvane.test"}, true},
        {{true, "http://updates.quorvane.test/m.json", "downloads.quorvane.test"}, false},
        {{true, "", "downloads.quorvane.test"}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(desktopUpdateCheckEnabled(c.settings), c.enabled) << c.settings.manifestUrl;
}

TEST_F(DesktopUpdateGateTest, CheckerAsksWithoutCacheOrTokenAndDecides) {
    answer = manifest("1.5.0+3");
    Future<DesktopUpdateDecision> f = checker().check();
    settle([&] { return f.isReady(); });
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), (DesktopUpdateDecision{DesktopUpdateStatus::available, "1.5.0+3", kDownload}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("Cache-Control"), "no-cache");
    EXPECT_FALSE(server.requests()[0].hasHeader("Authorization"));
}

TEST_F(DesktopUpdateGateTest, TheManifestFollowsRedirectsOnlyWithinItsHttpsOrigin) {
    testing_http::LoopbackServer otherTls{
        std::make_unique<httplib::SSLServer>(certificate.certPath().c_str(), certificate.keyPath().c_str())};
    testing_http::LoopbackServer plain;
    for (auto* s : {&otherTls, &plain}) {
        s->server().Get(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(manifest("9.0.0"), "application/json");
        });
        s->start();
    }
    server.server().Get("/moved.json", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/manifest.json"); });
    server.server().Get("/away.json", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(otherTls.url("/manifest.json", "https"));
    });
    server.server().Get("/plain.json", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(plain.url("/manifest.json"));
    });
    answer = manifest("1.5.0+3");
    auto check = [&](const std::string& path) {
        DesktopUpdateChecker c(server.url(path, "https"), "downloads.quorvane.test", trustingClient(),
                               [] { return platform::makeReadyFuture(std::optional<std::string>("1.4.0+12")); });
        Future<DesktopUpdateDecision> f = c.check();
        settle([&] { return f.isReady(); });
        return f.isReady() ? f.get() : DesktopUpdateDecision{};
    };
    EXPECT_EQ(check("/moved.json"), (DesktopUpdateDecision{DesktopUpdateStatus::available, "1.5.0+3", kDownload}));
    EXPECT_EQ(check("/away.json"), DesktopUpdateDecision{});
    EXPECT_EQ(check("/plain.json"), DesktopUpdateDecision{});
    EXPECT_TRUE(otherTls.requests().empty());
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(DesktopUpdateGateTest, EveryFailureOfTheCheckIsNone) {
    struct Case {
        int status;
        std::string body;
    } cases[] = {{500, manifest("9.0.0")}, {200, "{not json"}, {200, R"({"platforms":{"mac":{"url":"https://downloads.quorvane.test/m"}}})"}};
    for (const Case& c : cases) {
        status = c.status;
        answer = c.body;
        Future<DesktopUpdateDecision> f = checker().check();
        settle([&] { return f.isReady(); });
        ASSERT_TRUE(f.isReady());
        EXPECT_FALSE(f.hasError());
        EXPECT_EQ(f.get().status, DesktopUpdateStatus::none) << c.body;
    }
    // No version to compare: no request at all.
    const std::size_t before = server.requests().size();
    DesktopUpdateChecker noVersion(manifestUrl(), "downloads.quorvane.test", trustingClient(),
                                   [] { return platform::makeReadyFuture(std::optional<std::string>()); });
    Future<DesktopUpdateDecision> f = noVersion.check();
    loop.runUntilIdle();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get().status, DesktopUpdateStatus::none);
    // A manifest over plain http is never asked.
    DesktopUpdateChecker plain("http://127.0.0.1:9/manifest.json", "downloads.quorvane.test", trustingClient(),
                               [] { return platform::makeReadyFuture(std::optional<std::string>("1.0.0")); });
    Future<DesktopUpdateDecision> g = plain.check();
    loop.runUntilIdle();
    ASSERT_TRUE(g.isReady());
    EXPECT_EQ(g.get().status, DesktopUpdateStatus::none);
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(DesktopUpdateGateTest, WithoutACheckerTheApplicationShowsAtOnce) {
    DesktopUpdateGate* gate = mount(std::nullopt);
    EXPECT_TRUE(gate->ready());
    EXPECT_EQ(appsBuilt, 1);
    EXPECT_EQ(gate->get_child(), rootHost);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DesktopUpdateGateTest, ASlowStartupCheckIsDroppedAfterThreeSeconds) {
    Promise<std::optional<std::string>> version;
    DesktopUpdateChecker slow(manifestUrl(), "downloads.quorvane.test", trustingClient(),
                              [version] { return version.future(); });
    answer = manifest("2.0.0", "2.0.0");
    DesktopUpdateGate* gate = mount(std::move(slow));
    EXPECT_FALSE(gate->ready());
    EXPECT_EQ(gate->get_child(), nullptr);  // a blank window meanwhile
    loop.advance(std::chrono::milliseconds(2999));
    pump();
    EXPECT_FALSE(gate->ready());
    loop.advance(std::chrono::milliseconds(1));
    pump();
    EXPECT_TRUE(gate->ready());
    EXPECT_EQ(appsBuilt, 1);
    // The late answer would block this version: it is discarded.
    version.setValue(std::string("1.0.0"));
    settle([&] { return !server.requests().empty(); });
    EXPECT_FALSE(gate->blocked());
    EXPECT_EQ(gate->get_child(), rootHost);
}

TEST_F(DesktopUpdateGateTest, BelowTheMinimumTheApplicationIsNeverBuilt) {
    answer = manifest("1.9.0+7", "2.0.0");
    DesktopUpdateGate* gate = mount(checker("1.8.0"));
    settle([&] { return gate->ready(); });
    EXPECT_TRUE(gate->blocked());
    EXPECT_EQ(appsBuilt, 0);
    EXPECT_TRUE(showsText(*gate, "Update required"));
    EXPECT_TRUE(showsText(*gate, "This version of Quorvane is no longer supported. Download Quorvane 1.9.0 to keep using it."));
    Gtk::Button* download = buttonNamed(*gate, "desktop-update-download");
    ASSERT_NE(download, nullptr);
    download->clicked();
    EXPECT_EQ(opened, std::vector<std::string>{kDownload});
    // Blocked for the rest of the run: no re-check either.
    const std::size_t asked = server.requests().size();
    loop.advance(DesktopUpdateGate::kRecheckInterval * 2);
    pump();
    EXPECT_EQ(server.requests().size(), asked);
}

TEST_F(DesktopUpdateGateTest, ANewerReleaseIsOfferedOncePerVersion) {
    answer = manifest("1.5.0+3");
    DesktopUpdateGate* gate = mount(checker());
    settle([&] { return gate->ready() && rootHost && !rootHost->currentBannerMessage().empty(); });
    EXPECT_EQ(appsBuilt, 1);
    EXPECT_EQ(rootHost->currentBannerMessage(), "Quorvane 1.5.0 is available.");
    Gtk::Button* later = buttonNamed(*rootHost, "desktop-update-later");
    ASSERT_NE(later, nullptr);
    later->clicked();
    pump();
    EXPECT_EQ(rootHost->currentBannerMessage(), "");

    // Six hours on the same release: no second banner.
    const std::size_t asked = server.requests().size();
    loop.advance(DesktopUpdateGate::kRecheckInterval);
    settle([&] { return server.requests().size() > asked; });
    EXPECT_EQ(rootHost->currentBannerMessage(), "");

    // A later release is offered, and Download opens it.
    answer = manifest("1.6.0");
    loop.advance(DesktopUpdateGate::kRecheckInterval);
    settle([&] { return !rootHost->currentBannerMessage().empty(); });
    EXPECT_EQ(rootHost->currentBannerMessage(), "Quorvane 1.6.0 is available.");
    Gtk::Button* download = buttonNamed(*rootHost, "desktop-update-banner-download");
    ASSERT_NE(download, nullptr);
    download->clicked();
    pump();
    EXPECT_EQ(rootHost->currentBannerMessage(), "");
    EXPECT_EQ(opened, std::vector<std::string>{kDownload});
}

TEST_F(DesktopUpdateGateTest, ALaterMinimumShowsTheRequiredBannerWhichStays) {
    answer = manifest("1.5.0");
    DesktopUpdateGate* gate = mount(checker());
    settle([&] { return gate->ready() && !rootHost->currentBannerMessage().empty(); });
    answer = manifest("1.5.0+9", "1.5.0");
    loop.advance(DesktopUpdateGate::kRecheckInterval);
    const std::string required =
        "This version of Quorvane is no longer supported. Save your work and install Quorvane 1.5.0; it will be "
        "required the next time Quorvane starts.";
    settle([&] { return rootHost->currentBannerMessage() == required; });
    EXPECT_EQ(rootHost->currentBannerMessage(), required);
    EXPECT_FALSE(gate->blocked());  // the member keeps working until the next start
    Gtk::Button* download = buttonNamed(*rootHost, "desktop-update-required-banner-download");
    ASSERT_NE(download, nullptr);
    download->clicked();
    pump();
    EXPECT_EQ(opened, std::vector<std::string>{kDownload});
    EXPECT_EQ(rootHost->currentBannerMessage(), required);
}

TEST_F(DesktopUpdateGateTest, ABannerWaitsUpToTwentyFramesForTheMessenger) {
    answer = manifest("1.5.0");
    withMessenger = false;  // no root messenger yet
    loop.setAutoPumpFrames(false);
    DesktopUpdateGate* gate = mount(checker());
    settle([&] { return gate->ready(); });
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(loop.pumpFrame());
        pump();
    }
    EXPECT_EQ(rootHost->currentBannerMessage(), "");
    messenger = std::make_unique<RootSnackbarMessenger>(*rootHost, [] { return true; });
    loop.pumpFrame();
    pump();
    EXPECT_EQ(rootHost->currentBannerMessage(), "Quorvane 1.5.0 is available.");
}

TEST_F(DesktopUpdateGateTest, ABannerWithoutAMessengerIsDroppedAfterTwentyFrames) {
    answer = manifest("1.5.0");
    withMessenger = false;
    loop.setAutoPumpFrames(false);
    DesktopUpdateGate* gate = mount(checker());
    settle([&] { return gate->ready(); });
    EXPECT_EQ(drawRequestedFrames(), DesktopUpdateGate::kBannerAttempts);
    messenger = std::make_unique<RootSnackbarMessenger>(*rootHost, [] { return true; });
    pump();
    EXPECT_EQ(rootHost->currentBannerMessage(), "");
}

}  // namespace
