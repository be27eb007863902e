#pragma once
// A vault screen in a window against a loopback backend whose answers the
// test sets per method and path; every request is recorded with its body.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/user/user_lookups.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/settings/credentials/vault_window_reads.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane::vaulttest {

using Json = nlohmann::ordered_json;

struct Answer {
    int status = 200;
    std::string body = "{}";
};

struct Seen {
    std::string method;
    std::string path;
    std::string body;
    Json json() const { return body.empty() ? Json() : Json::parse(body); }
};

class VaultScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        gtk_init_check(nullptr, nullptr);
        Gtk::Main::init_gtkmm_internals();
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            seen.push_back({req.method, req.path, req.body});
            auto it = answers.find(req.method + " " + req.path);
            const Answer a = it == answers.end() ? Answer{} : it->second;
            res.status = a.status;
            res.set_content(a.body, "application/json");
        };
        server.server().Get(".*", handle);
        server.server().Post(".*", handle);
        server.server().Put(".*", handle);
        server.server().Patch(".*", handle);
        server.server().Delete(".*", handle);
        server.start();
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "tok";
        PollEtagInterceptor::instance()->clear();
    }
    void TearDown() override {
        window.reset();
        container.reset();
    }

    void answer(const std::string& methodAndPath, Answer a) {
        std::lock_guard lock(mutex);
        answers[methodAndPath] = std::move(a);
    }
    void answerJson(const std::string& methodAndPath, const Json& body, int status = 200) {
        answer(methodAndPath, {status, body.dump()});
    }
    std::vector<Seen> requests(const std::string& method, const std::string& path) {
        std::lock_guard lock(mutex);
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.method == method && s.path == path) out.push_back(s);
        return out;
    }

    // The container of a signed-in member `member`, with the test's extras.
    void makeContainer(std::vector<platform::ProviderOverride> extra = {}, std::string member = "m1") {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(currentUserIdProvider.overrideWith(
            [member](platform::Ref) -> std::optional<std::string> { return member; }));
        for (auto& e : extra) o.overrides.push_back(std::move(e));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }

    template <class W>
    W& show(W* widget, int width = 1440, int height = 900) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        if (container) platform::ProviderScope::attach(*host, *container);
        host->add(*widget);
        window->add(*host);
        window->show_all();
        viewtest::paintFrames(*window, loop, 3);
        return *widget;
    }
    // A failed answer is tried again after a pause on the loop's clock.
    template <class P>
    bool settleOn(P done) {
        for (int i = 0; i < 20; ++i) {
            if (viewtest::runUntil(loop, done)) return true;
            loop.advance(std::chrono::seconds(5));
        }
        return done();
    }
    std::vector<std::string> shownTexts() { return viewtest::labelTextsUnder(window.get()); }
    bool shows(const std::string& text) { return showsText(window.get(), text); }

    // The shown button whose label reads `text`, anywhere in the window.
    Gtk::Button* buttonLabelled(const std::string& text) {
        return shownButtonLabelled(window.get(), text);
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    ApiConfig config;
    std::mutex mutex;
    std::map<std::string, Answer> answers;
    std::vector<Seen> seen;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
};

}  // namespace quorvane::vaulttest
