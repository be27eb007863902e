// The referral network's screens on a scripted network in a real window.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/providers/referral/referral_network_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/referral/profile_referral_section.h"
#include "app/views/referral/referral_network_view.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/view_test_support.h"

namespace {

using namespace quorvane;

std::string accessibleName(Gtk::Widget& w) {
    const char* n = atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(w.gobj())));
    return n ? n : "";
}

Gtk::Button* buttonLabelled(Gtk::Widget* root, const std::string& label) {
    if (!root) return nullptr;
    if (auto* b = dynamic_cast<Gtk::Button*>(root); b && b->get_label() == label) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Button* found = buttonLabelled(child, label)) return found;
    return nullptr;
}

template <class T>
platform::Future<T> lost() {
    return platform::Future<T>::failed(std::make_exception_ptr(std::runtime_error("connection reset")));
}

ReferralPerson person(const std::string& id, std::optional<std::string> first, std::optional<std::string> last,
                      std::optional<std::string> followId = std::nullopt,
                      std::optional<std::string> form = std::nullopt) {
    ReferralPerson p;
    p.id = id;
    p.firstName = std::move(first);
    p.lastName = std::move(last);
    p.followId = std::move(followId);
    p.referralFormUrl = std::move(form);
    return p;
}

// A network kept here: adding, removing and hiding change it as the
// backend would, or fail when told to.
struct ScriptedNetwork final : ReferralApi {
    ReferralNetwork network;
    std::vector<std::string> hidden;
    bool loadFails = false;
    bool writesFail = false;
    bool addRefused = false;
    bool undoFails = false;
    int loads = 0;
    std::vector<std::string> calls;

    platform::Future<ReferralNetwork> load() override {
        ++loads;
        if (loadFails) return lost<ReferralNetwork>();
        ReferralNetwork shown = network;
        std::erase_if(shown.referredBy, [&](const ReferralPerson& p) {
            return p.followId && std::find(hidden.begin(), hidden.end(), *p.followId) != hidden.end();
        });
        return platform::makeReadyFuture(shown);
    }
    platform::Future<bool> add(std::string viewer, std::string colleague) override {
        calls.push_back("add " + viewer + ">" + colleague);
        if (writesFail) return lost<bool>();
        if (addRefused) return platform::makeReadyFuture(false);
        network.referTo.push_back(person(colleague, "Added", "Colleague", "f-" + colleague));
        return platform::makeReadyFuture(true);
    }
    platform::Future<void> remove(std::string viewer, std::string colleague) override {
        calls.push_back("remove " + viewer + ">" + colleague);
        if (writesFail) return lost<void>();
        std::erase_if(network.referTo, [&](const ReferralPerson& p) { return p.id == colleague; });
        return platform::makeReadyFuture();
    }
    platform::Future<void> setHidden(std::string followId, bool hide) override {
        calls.push_back(std::string(hide ? "hide " : "show ") + followId);
        if (hide && writesFail) return lost<void>();
        if (!hide && undoFails) return lost<void>();
        if (hide)
            hidden.push_back(followId);
        else
            std::erase(hidden, followId);
        return platform::makeReadyFuture();
    }
};

class ReferralNetworkScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        viewtest::startGtk();
        api->network.referTo = {person("grace", "Grace", "Liu", "f-dana-grace", "https://harbor.dental/refer"),
                                person("marcus", "Marcus", "Chen", "f-dana-marcus", "http://plain.dental/refer")};
        api->network.referredBy = {person("grace", "Grace", "Liu", "f-grace-dana"),
                                   person("helen", std::nullopt, std::nullopt)};
    }
    void TearDown() override {
        delete window;
        window = nullptr;
        container.reset();
        loop.runUntilIdle();
    }
    template <class Make>
    Gtk::Widget* open(Make make, int width = 1000) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(referralApiProvider.overrideWithValue(std::static_pointer_cast<ReferralApi>(api)));
        std::optional<UserModel> me;
        if (signedIn) {
            me = UserModel{};
            me->id = "dana";
        }
        o.overrides.push_back(currentUserProvider.overrideWithValue(me));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = new Gtk::Window();
        window->set_default_size(width, 800);
        host = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        Gtk::Widget* shown = make(*container);
        overlays->add(*shown);
        host->add(*overlays);
        window->add(*host);
        window->show_all();
        viewtest::settle(loop, 4);
        return shown;
    }
    ReferralNetworkView* openView() {
        return static_cast<ReferralNetworkView*>(
            open([](platform::ProviderContainer& c) { return Gtk::make_managed<ReferralNetworkView>(c); }));
    }
    ProfileReferralSection* openSection(const std::string& id, const std::string& name) {
        return static_cast<ProfileReferralSection*>(open([&](platform::ProviderContainer& c) {
            return Gtk::make_managed<ProfileReferralSection>(c, id, name);
        }));
    }
    Gtk::Button* button(const std::string& key) { return viewtest::mappedOf<Gtk::Button>(window, key); }
    bool shows(const std::string& text) {
        for (const auto& t : viewtest::labelTextsUnder(window))
            if (t == text) return true;
        return false;
    }
    void press(const std::string& key) {
        Gtk::Button* b = button(key);
        ASSERT_NE(b, nullptr) << key;
        b->clicked();
        viewtest::settle(loop, 4);
    }

    platform::TestEventLoop loop;
    std::shared_ptr<ScriptedNetwork> api = std::make_shared<ScriptedNetwork>();
    bool signedIn = true;
    std::unique_ptr<platform::ProviderContainer> container;
    Gtk::Window* window = nullptr;
    platform::SnackbarHost* host = nullptr;
};

TEST_F(ReferralNetworkScreensTest, TheTwoListsWithTheirActions) {
    auto* view = openView();
    ASSERT_EQ(view->shownPart(), "lists");
    EXPECT_TRUE(shows("I refer to"));
    EXPECT_TRUE(shows("Refers to me"));
    EXPECT_TRUE(shows("Colleague")) << "a person without names";
    // Grace is in both lists: two rows of her.
    EXPECT_EQ(viewtest::findAll(window, "referral_row_grace").size(), 2u);
    // Remove only in "I refer to"; Hide only for a person with a follow id.
    EXPECT_NE(button("referral_remove_grace"), nullptr);
    EXPECT_NE(button("referral_remove_marcus"), nullptr);
    EXPECT_EQ(button("referral_remove_helen"), nullptr);
    EXPECT_NE(button("referral_hide_grace"), nullptr);
    EXPECT_EQ(button("referral_hide_helen"), nullptr);
    EXPECT_EQ(button("referral_hide_marcus"), nullptr);
    // "Refer" only for a secure form link.
    EXPECT_EQ(viewtest::findAll(window, "referral_refer_grace").size(), 1u);
    EXPECT_TRUE(viewtest::findAll(window, "referral_refer_marcus").empty());
    // Named by what they do, and big enough to hit.
    EXPECT_EQ(accessibleName(*button("referral_hide_grace")), "Hide Grace Liu from my Refers to me list");
    EXPECT_EQ(accessibleName(*button("referral_remove_marcus")),
              "Remove Marcus Chen from my referral network");
    int w = 0, h = 0;
    button("referral_remove_marcus")->get_size_request(w, h);
    EXPECT_GE(w, 48);
    EXPECT_GE(h, 48);
}

TEST_F(ReferralNetworkScreensTest, EmptyListsSayWhatToDo) {
    api->network = {};
    openView();
    EXPECT_TRUE(shows("Add a colleague from their profile to build your private referral network."));
    TearDown();
    api->network.referredBy = {person("helen", "Helen", "Brooks", "f-helen")};
    openView();
    EXPECT_TRUE(shows("You have not added anyone yet."));
    EXPECT_FALSE(shows("No one has added you yet."));
}

TEST_F(ReferralNetworkScreensTest, AFailedLoadOffersTryAgain) {
    api->loadFails = true;
    auto* view = openView();
    ASSERT_EQ(view->shownPart(), "error");
    EXPECT_TRUE(shows("Couldn't load your referral network."));
    api->loadFails = false;
    press("referral_network_retry");
    EXPECT_EQ(view->shownPart(), "lists");
    EXPECT_EQ(api->loads, 2);
}

TEST_F(ReferralNetworkScreensTest, RemovingReloadsTheList) {
    openView();
    press("referral_remove_marcus");
    EXPECT_EQ(api->calls, std::vector<std::string>{"remove dana>marcus"});
    EXPECT_TRUE(viewtest::findAll(window, "referral_row_marcus").empty());
    EXPECT_EQ(host->currentMessage(), "");
}

TEST_F(ReferralNetworkScreensTest, HidingSaysSoUntilUndoBringsThePersonBack) {
    openView();
    press("referral_hide_grace");
    EXPECT_EQ(viewtest::findAll(window, "referral_row_grace").size(), 1u) << "left Refers to me, still referred to";
    EXPECT_EQ(host->currentMessage(), "Hidden from Refers to me: Grace Liu");
    // It stays until it is used.
    for (int i = 0; i < 10; ++i) loop.advance(std::chrono::seconds(1));
    viewtest::settle(loop, 2);
    ASSERT_EQ(host->currentMessage(), "Hidden from Refers to me: Grace Liu");
    Gtk::Button* undo = buttonLabelled(host->currentWidget(), "Undo");
    ASSERT_NE(undo, nullptr);
    undo->clicked();
    viewtest::settle(loop, 4);
    EXPECT_EQ(api->calls, (std::vector<std::string>{"hide f-grace-dana", "show f-grace-dana"}));
    EXPECT_EQ(viewtest::findAll(window, "referral_row_grace").size(), 2u);
}

TEST_F(ReferralNetworkScreensTest, EveryFailedChangeIsSaidAndTheListsStay) {
    struct Case {
        const char* key;
        const char* message;
    };
    const Case cases[] = {{"referral_remove_marcus", "Could not remove from your referral network."},
                          {"referral_hide_grace", "Could not hide. Try again."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        api->writesFail = true;
        openView();
        press(c.key);
        EXPECT_EQ(host->currentMessage(), c.message);
        EXPECT_EQ(viewtest::findAll(window, "referral_row_grace").size(), 2u);
        EXPECT_EQ(viewtest::findAll(window, "referral_row_marcus").size(), 1u);
        EXPECT_EQ(api->loads, 1) << "nothing reloads after a failure";
        TearDown();
        api->loads = 0;
    }
}

TEST_F(ReferralNetworkScreensTest, AFailedUndoIsSaid) {
    api->undoFails = true;
    openView();
    press("referral_hide_grace");
    ASSERT_EQ(host->currentMessage(), "Hidden from Refers to me: Grace Liu");
    Gtk::Button* undo = buttonLabelled(host->currentWidget(), "Undo");
    ASSERT_NE(undo, nullptr);
    undo->clicked();
    viewtest::settle(loop, 4);
    EXPECT_EQ(host->currentMessage(), "Could not undo. Try again.");
}

// The member who hid the link signed out meanwhile: "Undo" sends nothing
// for the next member.
TEST_F(ReferralNetworkScreensTest, UndoAfterAChangeOfMemberDoesNothing) {
    openView();
    press("referral_hide_grace");
    Gtk::Button* undo = buttonLabelled(host->currentWidget(), "Undo");
    ASSERT_NE(undo, nullptr);
    container->endSessionScope([](const platform::ProviderDefBase&) { return false; });
    undo->clicked();
    viewtest::settle(loop, 4);
    EXPECT_EQ(api->calls, std::vector<std::string>{"hide f-grace-dana"});
}

TEST_F(ReferralNetworkScreensTest, TheProfileSectionInTheNetworkOffersTheForm) {
    auto* section = openSection("grace", "Grace Liu");
    ASSERT_EQ(section->shownPart(), "in-network");
    Gtk::Widget* chip = viewtest::findAll(window, "profile_referral_in_network").at(0);
    EXPECT_EQ(accessibleName(*chip), "Grace Liu is in your referral network");
    EXPECT_TRUE(shows("In your referral network"));
    EXPECT_TRUE(shows("Refer to Grace Liu"));
    EXPECT_EQ(viewtest::findAll(window, "profile_refer_to_person").size(), 1u);
    TearDown();
    // Marcus's link is not secure: no form button.
    openSection("marcus", "Marcus Chen");
    EXPECT_TRUE(shows("In your referral network"));
    EXPECT_TRUE(viewtest::findAll(window, "profile_refer_to_person").empty());
}

TEST_F(ReferralNetworkScreensTest, TheProfileSectionAddsAColleague) {
    auto* section = openSection("sam", "Sam Okafor");
    ASSERT_EQ(section->shownPart(), "add");
    EXPECT_EQ(accessibleName(*section->addButton()), "Add Sam Okafor to my referral network");
    press("profile_referral_add");
    EXPECT_EQ(api->calls, std::vector<std::string>{"add dana>sam"});
    EXPECT_EQ(section->shownPart(), "in-network");
    EXPECT_EQ(host->currentMessage(), "");
}

TEST_F(ReferralNetworkScreensTest, AFailedOrRefusedAddIsSaid) {
    for (const bool refused : {true, false}) {
        api->addRefused = refused;
        api->writesFail = !refused;
        auto* section = openSection("sam", "Sam Okafor");
        press("profile_referral_add");
        EXPECT_EQ(host->currentMessage(), "Could not add to your referral network. Try again.");
        EXPECT_EQ(section->shownPart(), "add");
        TearDown();
    }
}

TEST_F(ReferralNetworkScreensTest, AddingWhileSignedOutIsSaidAtOnce) {
    signedIn = false;
    openSection("sam", "Sam Okafor");
    press("profile_referral_add");
    EXPECT_TRUE(api->calls.empty());
    EXPECT_EQ(host->currentMessage(), "Could not add to your referral network. Try again.");
}

TEST_F(ReferralNetworkScreensTest, TheProfileSectionTakesNoRoomWithoutANetwork) {
    api->loadFails = true;
    auto* section = openSection("grace", "Grace Liu");
    EXPECT_EQ(section->shownPart(), "none");
    EXPECT_FALSE(section->get_visible());
    TearDown();
    api->loadFails = false;
    struct NotOffered final : ReferralApi {
        platform::Future<ReferralNetwork> load() override {
            return platform::makeReadyFuture(ReferralNetwork::notOffered());
        }
        platform::Future<bool> add(std::string, std::string) override { return platform::makeReadyFuture(false); }
        platform::Future<void> remove(std::string, std::string) override { return platform::makeReadyFuture(); }
        platform::Future<void> setHidden(std::string, bool) override { return platform::makeReadyFuture(); }
    };
    platform::ProviderContainer::Options o;
    o.overrides.push_back(
        referralApiProvider.overrideWithValue(std::static_pointer_cast<ReferralApi>(std::make_shared<NotOffered>())));
    container = std::make_unique<platform::ProviderContainer>(std::move(o));
    window = new Gtk::Window();
    auto* hidden = Gtk::make_managed<ProfileReferralSection>(*container, "grace", "Grace Liu");
    window->add(*hidden);
    window->show_all();
    viewtest::settle(loop, 4);
    EXPECT_EQ(hidden->shownPart(), "none");
    EXPECT_FALSE(hidden->get_visible());
}

}  // namespace
