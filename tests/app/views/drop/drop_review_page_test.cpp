// The "Filed for you" page in a window over a fake drop API: the switch,
// the summary and confirm-all with its "Filed N." snackbar and Undo, a
// failed batch that offers no undo, the look sheet moving on when an item
// is filed from inside it, the "Check" chip, values shown as plain text,
// the retype sheet, the date picker's range, and names and keyboard reach.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/api/grpc_remote_flags.h"
#include "app/views/drop/drop_review_page.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/drop/fake_drop_api.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/view_test_support.h"

namespace drop_test {
namespace {

using namespace quorvane;

// Flags answered at once, with "drop_inbox" as given.
class DropTestFlags : public GrpcRemoteFlags {
public:
    explicit DropTestFlags(std::string value) : value_(std::move(value)) {}
    platform::Future<RemoteFlags> build() override {
        return platform::makeReadyFuture(RemoteFlags::fromJsonObject(Json{{"drop_inbox", value_}}));
    }

private:
    std::string value_;
};

Gtk::Button* dropButtonLabelled(Gtk::Widget* w, const std::string& label) {
    if (!w) return nullptr;
    if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_label() == label) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (auto* child : c->get_children())
            if (auto* found = dropButtonLabelled(child, label)) return found;
    return nullptr;
}

class DropReviewPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override {
        api = std::make_shared<FakeDropApi>();
        api->items = {dropItem("a1", "A", "ce_certificate", "ready",
                               Json{{"title", "Implant <i>course</i>"}, {"completed_on", "2026-11-14"}, {"hours", 2.0}}),
                      dropItem("a2", "A", "cv", "ready", Json{{"name", "Dana"}}),
                      dropItem("b1", "B", "question", "ready", Json{{"question", "Which membrane?"}}),
                      dropItem("c1", "A", "ce_certificate", "check",
                               Json{{"title", "Infection control"}, {"completed_on", "1985-03-02"}}),
                      dropItem("c2", "B", "practice_info", "check", Json{{"phone", "919"}}),
                      dropItem("u1", "B", "unknown", "unknown")};
    }
    void open(std::string flag = "on") {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(dropApiProvider.overrideWithValue(api));
        o.overrides.push_back(
            grpcRemoteFlagsProvider.overrideWith([flag] { return std::make_shared<DropTestFlags>(flag); }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        // The flags are read once at creation: loaded first, as in the app.
        flagsHeld = platform::listen(*container, grpcRemoteFlagsProvider, [](const auto*, const auto&) {});
        loop.runUntilIdle();
        page = Gtk::make_managed<DropReviewPage>(*container, std::nullopt);
        auto hosted = viewtest::hostedWindow(*container, *page, 900, 800);
        window = std::move(hosted.window);
        snacks = hosted.snacks;
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        flagsHeld.close();
        container.reset();
        loop.runUntilIdle();
    }
    Gtk::Widget* one(const std::string& name) { return viewtest::onlyOne(window.get(), name); }
    Gtk::Button* button(const std::string& name) { return dynamic_cast<Gtk::Button*>(one(name)); }
    void click(const std::string& name) { viewtest::pressOnly(window.get(), loop, name); }
    std::string labelOf(const std::string& name) {
        if (auto* b = button(name)) return b->get_label();
        return {};
    }

    platform::TestEventLoop loop;
    std::shared_ptr<FakeDropApi> api;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription flagsHeld;
    std::unique_ptr<Gtk::Window> window;
    DropReviewPage* page = nullptr;
    platform::SnackbarHost* snacks = nullptr;
};

TEST_F(DropReviewPageTest, SwitchedOffItSaysSoAndAsksNothing) {
    open("off");
    EXPECT_TRUE(one("drop.review.off"));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Filed for you"));
    EXPECT_TRUE(api->calls.empty());
}

TEST_F(DropReviewPageTest, ConfirmAllFilesTheReadyItemsAndOffersUndo) {
    open();
    EXPECT_TRUE(viewtest::showsText(one("drop.review.summary"), "3 ready \u00B7 3 need a look"));
    EXPECT_EQ(labelOf("drop.review.look"), "Look at 3");
    EXPECT_EQ(labelOf("drop.review.confirmAll"), "Confirm 3");
    click("drop.review.confirmAll");
    EXPECT_EQ(snacks->currentMessage(), "Filed 3.");
    EXPECT_TRUE(viewtest::showsText(one("drop.review.summary"), "3 filed \u00B7 3 need a look"));
    EXPECT_EQ(labelOf("drop.review.confirmAll"), "Confirm 0");
    EXPECT_FALSE(button("drop.review.confirmAll")->get_sensitive());
    // The persistent snackbar's action undoes exactly those three.
    api->calls.clear();
    auto bars = viewtest::findAll(window.get(), "drop.review.snackbar");
    ASSERT_EQ(bars.size(), 1u);
    Gtk::Button* undo = dropButtonLabelled(snacks->currentWidget(), "Undo");
    ASSERT_TRUE(undo);
    undo->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(api->calls, (std::vector<std::string>{"undo a1", "undo a2", "undo b1"}));
    EXPECT_EQ(snacks->currentMessage(), "Undone 3.");
}

TEST_F(DropReviewPageTest, AFailedBatchShowsOnlyItsTextAndNoUndo) {
    api->failures.emplace("B", DropException(500, std::nullopt, "no"));
    open();
    click("drop.review.confirmAll");
    EXPECT_EQ(snacks->currentMessage(), "1 did not file. Try again.");
    EXPECT_TRUE(viewtest::showsText(one("drop.review.summary"), "2 filed \u00B7 1 ready \u00B7 3 need a look"));
}

TEST_F(DropReviewPageTest, TheLookSheetMovesOnWhenAnItemIsFiledFromInsideIt) {
    open();
    click("drop.review.look");
    EXPECT_TRUE(viewtest::showsText(one("drop.look.step"), "1 of 3"));
    // c1 lacks its hours: the required field shows the chip.
    EXPECT_TRUE(viewtest::showsText(one("drop.item.c1.hours"), "Check"));
    click("drop.item.c1.confirm");
    EXPECT_EQ(api->calls.back(), "confirm c1");
    EXPECT_TRUE(viewtest::showsText(one("drop.look.step"), "2 of 3"));
    click("drop.look.next");
    EXPECT_TRUE(viewtest::showsText(one("drop.look.step"), "3 of 3"));
    EXPECT_FALSE(button("drop.item.u1.confirm")->get_sensitive()) << "an unknown item cannot be confirmed";
    click("drop.look.next");
    EXPECT_TRUE(viewtest::showsText(window.get(), "All caught up."));
    click("drop.look.done");
    EXPECT_TRUE(viewtest::findAll(window.get(), "drop.look.done").empty());
}

TEST_F(DropReviewPageTest, TheLookSheetGoesWithThePage) {
    open();
    click("drop.review.look");
    ASSERT_TRUE(one("drop.look.step"));
    auto* host = dynamic_cast<platform::SnackbarHost*>(page->get_parent());
    ASSERT_TRUE(host);
    platform::discardChild(*host, *page);
    page = nullptr;
    viewtest::settle(loop);
    EXPECT_TRUE(viewtest::findAll(window.get(), "drop.look.step").empty());
}

TEST_F(DropReviewPageTest, CardsShowValuesAsPlainTextAndTheirDestination) {
    open();
    click("drop.review.details");
    EXPECT_EQ(labelOf("drop.review.details"), "Hide details");
    EXPECT_TRUE(viewtest::showsText(one("drop.item.a1"), "CE certificate \u2192 Credentials & CE, 2026"));
    EXPECT_TRUE(viewtest::showsText(one("drop.item.a1.title"), "Implant <i>course</i>")) << "never markup";
    EXPECT_TRUE(viewtest::showsText(one("drop.item.a1.hours"), "2"));
    EXPECT_TRUE(viewtest::findAll(window.get(), "drop.item.a1.provider").empty()) << "optional and empty: no row";
    EXPECT_TRUE(viewtest::findAll(window.get(), "drop.item.a1.open").empty());
    EXPECT_TRUE(viewtest::showsText(one("drop.item.a1"), "Ready"));
    EXPECT_TRUE(viewtest::showsText(one("drop.item.u1"), "Not sure what this is"));
}

TEST_F(DropReviewPageTest, OpenIsOfferedOnlyForACeEntryWithItsId) {
    api->items = {DropItem::fromJson(Json{{"id", "f1"}, {"type", "ce_certificate"}, {"band", "check"},
                                          {"destination_table", "ce_entries"}, {"destination_id", "entry-1"}}),
                  DropItem::fromJson(Json{{"id", "f2"}, {"type", "ce_certificate"}, {"band", "check"},
                                          {"destination_table", "ce_entries"}})};
    open();
    click("drop.review.details");
    EXPECT_TRUE(one("drop.item.f1.open"));
    EXPECT_TRUE(viewtest::findAll(window.get(), "drop.item.f2.open").empty());
}

TEST_F(DropReviewPageTest, EditingACertificateKeepsTheFieldWhileTyping) {
    open();
    click("drop.review.details");
    click("drop.item.a1.edit");
    auto* hours = dynamic_cast<Gtk::Entry*>(one("drop.item.a1.hours"));
    ASSERT_TRUE(hours);
    hours->set_text("3");
    viewtest::settle(loop);
    EXPECT_EQ(dynamic_cast<Gtk::Entry*>(one("drop.item.a1.hours")), hours) << "the same input, not rebuilt";
    EXPECT_EQ(labelOf("drop.review.confirmAll"), "Confirm 2") << "an edited item needs a look";
    click("drop.item.a1.confirm");
    EXPECT_EQ(api->confirmedFields.back(), Json({{"hours", 3}}));
}

TEST_F(DropReviewPageTest, NotThisRetypesToTheChosenType) {
    open();
    click("drop.review.details");
    click("drop.item.u1.notThis");
    EXPECT_TRUE(viewtest::showsText(window.get(), "What is this?"));
    click("drop.retype.job_posting");
    EXPECT_EQ(api->calls.back(), "retype u1");
    EXPECT_TRUE(viewtest::showsText(one("drop.item.u1"), "Job posting \u2192 Jobs (draft)"));
}

TEST_F(DropReviewPageTest, ALoadFailureOffersTryAgain) {
    api->inboxFailure = DropException(404, std::nullopt, "gone");
    open();
    EXPECT_TRUE(viewtest::showsText(one("drop.review.error"), "Not available."));
    api->inboxFailure.reset();
    click("drop.review.retry");
    EXPECT_TRUE(one("drop.review.summary"));
}

TEST_F(DropReviewPageTest, EveryControlIsReachedAndNamed) {
    open();
    click("drop.review.details");
    auto reached = viewtest::tabWalk(*window, loop, *button("drop.review.look"), 120);
    std::vector<std::string> names;
    for (Gtk::Widget* w : reached) names.push_back(w->get_name());
    for (const char* key : {"drop.review.details", "drop.item.a1.edit", "drop.item.a1.confirm", "drop.item.u1.discard",
                            "drop.review.confirmAll"})
        EXPECT_NE(std::find(names.begin(), names.end(), key), names.end()) << key;
    for (Gtk::Widget* w : reached) {
        AtkObject* a = gtk_widget_get_accessible(w->gobj());
        const char* name = a ? atk_object_get_name(a) : nullptr;
        EXPECT_TRUE(name && *name) << w->get_name();
    }
}

TEST(DropDatePickerTest, OpensOnTheFieldsDateBroughtIntoItsRange) {
    const platform::CivilDate today(2026, 12, 30);
    struct Case {
        const char* text;
        platform::CivilDate initial;
    };
    for (Case c : {Case{"1985-03-02", {1990, 1, 1}}, Case{"2040-05-01", {2027, 12, 31}},
                   Case{"2024-06-15", {2024, 6, 15}}, Case{"", {2026, 12, 30}}, Case{"soon", {2026, 12, 30}}}) {
        const auto options = dropDatePickerOptions(c.text, today);
        EXPECT_EQ(options.initialDate, c.initial) << c.text;
        EXPECT_EQ(options.firstDate, platform::CivilDate(1990, 1, 1));
        EXPECT_EQ(options.lastDate, platform::CivilDate(2027, 12, 31));
    }
}

}  // namespace
}  // namespace drop_test
