// The share fallbacks: the share sheet, else the clipboard with "Link
// copied", else the copy-failure toast and the "Share link" sheet.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/shared/share_link.h"
#include "app/widgets/shared/share_origin.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/share_service.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

using namespace quorvane;

namespace {

struct FakeSharer final : LinkSharer {
    bool fail = false;
    std::vector<std::string> shared;
    platform::ShareOrigin lastOrigin;
    platform::Future<void> share(Gtk::Widget&, const std::string& link, const platform::ShareOrigin& origin) override {
        lastOrigin = origin;
        if (fail) return platform::Future<void>::failed(std::make_exception_ptr(std::runtime_error("no share sheet")));
        shared.push_back(link);
        return platform::makeReadyFuture();
    }
};

struct FakeClipboard final : TextClipboard {
    bool works = true;
    std::vector<std::string> copies;
    platform::Future<bool> setText(Gtk::Widget&, const std::string& text) override {
        if (!works) return platform::Future<bool>::failed(std::make_exception_ptr(std::runtime_error("denied")));
        copies.push_back(text);
        return platform::Future<bool>::ready(true);
    }
};

class ShareLink : public ::testing::Test {
protected:
    void SetUp() override {
        window_.set_default_size(480, 640);
        page_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        button_ = Gtk::make_managed<Gtk::Button>("Share");
        button_->set_halign(Gtk::ALIGN_START);
        button_->set_margin_start(30);
        button_->set_margin_top(40);
        page_->pack_start(*button_, Gtk::PACK_SHRINK);
        snackbars_.add(*page_);
        host_.add(snackbars_);
        window_.add(host_);
        platform::ProviderScope::attach(window_, container_);
        window_.show_all();
        settle();
    }
    void settle() {
        for (int i = 0; i < 4; ++i) {
            loop_.runUntilIdle();
            uitest::pumpGtk();
        }
    }
    struct GtkUp {
        GtkUp() { uitest::ensureGtk(); }
    } gtkUp_;
    platform::TestEventLoop loop_;
    std::shared_ptr<FakeSharer> sharer_ = std::make_shared<FakeSharer>();
    std::shared_ptr<FakeClipboard> clipboard_ = std::make_shared<FakeClipboard>();
    platform::ProviderContainer container_{platform::ProviderContainer::Options{
        .overrides = {linkSharerProvider.overrideWithValue(sharer_),
                      textClipboardProvider.overrideWithValue(clipboard_)}}};
    Gtk::Window window_;
    platform::OverlayHost host_;
    platform::SnackbarHost snackbars_;
    Gtk::Box* page_ = nullptr;
    Gtk::Button* button_ = nullptr;
};

Gtk::Label* labelNamed(Gtk::Widget& root, const std::string& name) {
    for (auto* l : uitest::descendantsOf<Gtk::Label>(root))
        if (l->get_name() == name) return l;
    return nullptr;
}

}  // namespace

TEST_F(ShareLink, SharedThroughTheSheetAnchoredAtTheControl) {
    auto done = shareLinkWithFeedback(*page_, "https://quorvane.test/c/1", button_);
    settle();
    ASSERT_TRUE(done.isReady());
    EXPECT_EQ(sharer_->shared, std::vector<std::string>{"https://quorvane.test/c/1"});
    EXPECT_EQ(sharer_->lastOrigin.x, 30);
    EXPECT_EQ(sharer_->lastOrigin.y, 40);
    EXPECT_EQ(sharer_->lastOrigin.width, button_->get_allocated_width());
    EXPECT_TRUE(clipboard_->copies.empty());
    EXPECT_EQ(snackbars_.currentMessage(), "");
}

TEST_F(ShareLink, FallsBackToTheClipboard) {
    sharer_->fail = true;
    auto done = shareLinkWithFeedback(*page_, "https://quorvane.test/c/2");
    settle();
    ASSERT_TRUE(done.isReady());
    EXPECT_EQ(clipboard_->copies, std::vector<std::string>{"https://quorvane.test/c/2"});
    EXPECT_EQ(snackbars_.currentMessage(), "Link copied");
    EXPECT_EQ(host_.layerCount(), 0);
}

TEST_F(ShareLink, FallsBackToTheManualCopySheet) {
    sharer_->fail = true;
    clipboard_->works = false;
    auto done = shareLinkWithFeedback(*page_, "https://quorvane.test/c/3");
    settle();
    EXPECT_EQ(snackbars_.currentMessage(), "Couldn't copy. Please try again.");
    ASSERT_EQ(host_.layerCount(), 1);
    EXPECT_FALSE(done.isReady());
    Gtk::Label* link = labelNamed(host_, "share-link-text");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->get_text(), "https://quorvane.test/c/3");
    EXPECT_TRUE(link->get_selectable());
    auto labels = uitest::labelTexts(host_);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Share link"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(),
                        "Your browser didn't let us copy it. Select the link to copy it."),
              labels.end());
    for (auto* b : uitest::descendantsOf<MButton>(host_))
        if (b->params().label == "Done") b->clicked();
    settle();
    EXPECT_TRUE(done.isReady());
    EXPECT_EQ(host_.layerCount(), 0);
}

TEST_F(ShareLink, NothingShownWhenThePageWentAway) {
    sharer_->fail = true;
    clipboard_->works = false;
    auto* gone = Gtk::make_managed<Gtk::Label>("gone");
    page_->pack_start(*gone);
    gone->show();
    auto done = shareLinkWithFeedback(*gone, "https://quorvane.test/c/4");
    page_->remove(*gone);  // unparented and destroyed before the fallbacks run
    settle();
    EXPECT_TRUE(done.isReady());
    EXPECT_EQ(snackbars_.currentMessage(), "");
    EXPECT_EQ(host_.layerCount(), 0);
}

TEST_F(ShareLink, CopyToClipboardTellsTheMemberOnFailureUnlessWeb) {
    clipboard_->works = false;
    auto web = copyToClipboard(*page_, "x", true);
    settle();
    ASSERT_TRUE(web.isReady());
    EXPECT_FALSE(web.get());
    EXPECT_EQ(snackbars_.currentMessage(), "");
    auto desktop = copyToClipboard(*page_, "x");
    settle();
    EXPECT_FALSE(desktop.get());
    EXPECT_EQ(snackbars_.currentMessage(), "Couldn't copy. Please try again.");
}

TEST_F(ShareLink, SystemClipboardHoldsTheText) {
    auto clipboard = systemTextClipboard();
    auto copied = clipboard->setText(*page_, "https://quorvane.test/copied");
    for (int i = 0; i < 50 && !copied.isReady(); ++i) settle();
    ASSERT_TRUE(copied.isReady());
    EXPECT_TRUE(copied.get());
}

TEST_F(ShareLink, OriginFallsBackToTheCentre) {
    Gtk::Label unshown("x");
    auto origin = shareOriginFor(unshown);
    EXPECT_EQ(origin.width, 1);
    EXPECT_EQ(origin.height, 1);
    auto centre = fallbackShareOrigin(page_);
    EXPECT_EQ(centre.x, window_.get_allocated_width() / 2);
    EXPECT_EQ(centre.y, window_.get_allocated_height() / 2);
    EXPECT_EQ(centre.width, 1);
}
