#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include <memory>

#include "platform/async/combinators.h"
#include "platform/async/test_event_loop.h"
#include "platform/async/lifetime.h"

using namespace platform;

namespace {

// A widget whose coroutine outlives it: the token stops it after the await.
class LoadingLabel : public Gtk::Label {
public:
    explicit LoadingLabel(int* writes) : writes_(writes) {}
    static Future<void> load(LoadingLabel* self, Future<std::string> text) {
        auto alive = self->lifetime_.token();
        auto value = co_await std::move(text);
        if (!alive) co_return;
        self->set_text(value);
        ++*self->writes_;
    }
    std::function<void()> later() {
        return lifetime_.guard([this] { ++*writes_; });
    }

private:
    int* writes_;
    WidgetLifetime lifetime_;  // last: goes first
};

}  // namespace

TEST(WidgetLifetime, CallbacksAndCoroutinesStopOnceTheWidgetIsGone) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Gtk::Main::init_gtkmm_internals();
    TestEventLoop loop;
    int writes = 0;
    Promise<std::string> first;
    Promise<std::string> second;
    auto kept = std::make_unique<LoadingLabel>(&writes);
    auto gone = std::make_unique<LoadingLabel>(&writes);
    auto keptLoad = LoadingLabel::load(kept.get(), first.future());
    auto goneLoad = LoadingLabel::load(gone.get(), second.future());
    auto keptLater = kept->later();
    auto goneLater = gone->later();
    gone.reset();
    first.setValue("shown");
    second.setValue("never shown");
    loop.runUntilIdle();
    keptLater();
    goneLater();
    EXPECT_EQ(writes, 2);  // the kept widget's load and callback only
    EXPECT_EQ(kept->get_text(), "shown");
    EXPECT_TRUE(goneLoad.isReady());
    keptLoad.ignore();
}
