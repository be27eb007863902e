#pragma once
// The map screen in a real window over the two-member harness's loopback
// backend: members' home states, "/map/network" and the pin details answer
// what the test sets per member, product events are sent at once and their
// names recorded, and the screen is hosted as the app's shell hosts a page.
#include "tests/app/session/two_member_harness.h"

#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/providers/user/user_lookups.h"
#include "app/services/product_events/product_events_client.h"
#include "app/services/product_events/product_events_providers.h"
#include "app/views/map/map_card.h"
#include "app/views/map/map_page.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane::two_member {

class MapScreenHarness : public TwoMemberTest {
protected:
    using Json = nlohmann::ordered_json;

    void SetUp() override {
        uitest::ensureGtk();
        TwoMemberTest::SetUp();
    }
    void addRoutes() override {
        server.server().Get(R"(/users/profile/(member-[ab]))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1];
            Json member{{"id", id}, {"firstName", "Ana"}, {"lastName", "Ruiz"}, {"email", id + "@example.com"},
                        {"resetPass", false}, {"role", "user"}};
            std::lock_guard<std::mutex> lock(backendMutex);
            if (auto it = homeStates.find(id); it != homeStates.end()) member["state"] = it->second;
            res.set_content(member.dump(), "application/json");
        });
        server.server().Get("/map/network", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("nobody");
            Json body;
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                ++mapReads;
                body = mapAnswer ? mapAnswer(member) : Json::object();
            }
            res.set_content(body.dump(), "application/json");
        });
        server.server().Get(R"(/map/network/pins/(\w+)/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("nobody");
            const std::string key = req.matches[2];
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                detailReaders.push_back(member + " " + key);
            }
            if (member == kMemberA) detailHold.pass();
            Json body;
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                body = detailAnswer ? detailAnswer(member, std::string(req.matches[1]), key) : Json::object();
            }
            res.set_content(body.dump(), "application/json");
        });
        server.server().Post("/api/events", [this](const httplib::Request& req, httplib::Response& res) {
            const Json sent = Json::parse(req.body, nullptr, false);
            std::lock_guard<std::mutex> lock(backendMutex);
            if (sent.is_object() && sent.contains("events"))
                for (const Json& e : sent["events"]) eventNames.push_back(e.value("name", ""));
            res.set_content("{}", "application/json");
        });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {productEventsClientProvider.overrideWith([](platform::Ref ref) {
            auto client = std::make_shared<ProductEventsClient>(ref.read(vexoInstanceProvider(std::nullopt)),
                                                                [] { return ProductEventsSwitch::on; });
            ref.onDispose([client] { client->dispose(); });
            return client;
        })};
    }
    void TearDown() override {
        detailHold.release();
        windowB.reset();
        windowA.reset();
        TwoMemberTest::TearDown();
    }

    NetworkMapState mapState() { return platform::read(*container, networkMapControllerProvider); }
    std::optional<MapFeature> featureOf(const std::string& key) {
        for (const MapFeature& f : mapState().visible())
            if (f.key == key) return f;
        return std::nullopt;
    }
    bool memberIs(const std::string& id) {
        const auto member = platform::read(*container, currentUserProvider);
        return member && member->id.value_or("") == id;
    }
    bool shows(Gtk::Window& window, const std::string& text) {
        std::vector<std::string> texts;
        viewtest::shownTexts(&window, texts);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::vector<std::string> readers() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return detailReaders;
    }
    // The screen in a window once the member's profile is in, as the main
    // page opens it, and its first answer applied.
    NetworkMapScreen* openScreen(const std::string& member, std::unique_ptr<Gtk::Window>& window, int width = 1200) {
        EXPECT_TRUE(settleOpen([&] { return memberIs(member); }));
        auto* screen = Gtk::make_managed<NetworkMapScreen>(*container);
        auto hosted = viewtest::hostedWindow(*container, *screen, width, 800);
        window = std::move(hosted.window);
        EXPECT_TRUE(settleOpen([&] { return mapState().hasLoaded && !mapState().isLoading(); }));
        return screen;
    }
    // Sends what the events client holds and gives the names sent so far.
    std::vector<std::string> sentEvents() {
        auto flushed = platform::read(*container, productEventsClientProvider)->flush();
        EXPECT_TRUE(settleOpen([&] { return flushed.isReady(); }));
        std::lock_guard<std::mutex> lock(backendMutex);
        return eventNames;
    }
    static long countOf(const std::vector<std::string>& names, const std::string& name) {
        return std::count(names.begin(), names.end(), name);
    }

    std::map<std::string, std::string> homeStates{{kMemberA, "TX"}, {kMemberB, "NY"}};
    std::function<Json(const std::string& member)> mapAnswer;
    std::function<Json(const std::string& member, const std::string& layer, const std::string& key)> detailAnswer;
    int mapReads = 0;
    WireHold detailHold;
    std::vector<std::string> detailReaders;
    std::vector<std::string> eventNames;
    std::unique_ptr<Gtk::Window> windowA;
    std::unique_ptr<Gtk::Window> windowB;
};

}  // namespace quorvane::two_member
