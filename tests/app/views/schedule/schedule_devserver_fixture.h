#pragma once
// The local backend program under the schedule views' tests: GTK and the
// light theme started, the program's output drained, a container signed in
// as one of its members, and the settled value of a schedule list.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/theme/theme_style.h"
#include "app/providers/user/current_uid_provider.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/devserver/devserver_session.h"

namespace quorvane::scheduletest {

class ScheduleDevserverTest : public ::testing::Test {
protected:
    // GTK, then the program with `args`.
    void startProgram(const std::vector<std::string>& args) {
        viewtest::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
        ASSERT_NO_FATAL_FAILURE(devserver_session::start(child, args, port));
        // Drained, so the program never waits on a full pipe.
        reader = std::thread([this] {
            for (std::string line = child.readLine(); !line.empty(); line = child.readLine()) {
            }
        });
    }

    // A fresh container for the member of `email`, read as the current uid
    // `uid` when one is given, with `extra` overrides after.
    void signIn(const std::string& email, const std::optional<std::string>& uid = std::nullopt,
                std::vector<platform::ProviderOverride> extra = {}) {
        session.bearer = devserver_session::signIn(port, email);
        ASSERT_FALSE(session.bearer->empty());
        PollEtagInterceptor::instance()->clear();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(devserver_session::apiConfig(port)));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        if (uid) o.overrides.push_back(currentUIDProvider.overrideWithValue(uid));
        for (auto& e : extra) o.overrides.push_back(std::move(e));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }

    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
        if (child.pid > 0) {
            ::kill(child.pid, SIGKILL);
            child.wait();
        }
        if (reader.joinable()) reader.join();
    }

    // `provider` read again from the server, once it holds a value.
    template <class T>
    T loaded(const auto& provider) {
        std::optional<T> last;
        platform::invalidate(*container, provider);
        auto sub = platform::listen(
            *container, provider,
            [&](const auto*, const auto& v) {
                if (!v.isLoading() && v.valueOrNull()) last = *v.valueOrNull();
            },
            true);
        EXPECT_TRUE(devserver_session::awaitOn(loop, [&] { return last.has_value(); }));
        return last.value_or(T{});
    }

    platform::TestEventLoop loop;
    devserver_program::Child child;
    std::thread reader;
    int port = 0;
    testing_api::FakeSession session;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
};

}  // namespace quorvane::scheduletest
