#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <vector>

#include "embedding/app/app_host.h"
#include "platform/async/glib_event_loop.h"
#include "platform/async/worker_pool.h"

using namespace platform;

namespace {

std::vector<std::string>& finishedSteps() {
    static std::vector<std::string> steps;
    return steps;
}

}  // namespace

// The first "quit after sign-out" runs as a continuation on the loop: the
// shutdown it starts must still see its steps finish, each through the loop.
TEST(AppHostShutdown, StartedFromInsideALoopTaskFinishesEveryStep) {
    WorkerPool pool(1);
    embedding::AppHost::addShutdownStep("posted", [] {
        Promise<void> done;
        EventLoop::current().post([done]() mutable { done.setValue(); });
        return done.future().then([] { finishedSteps().push_back("posted"); });
    });
    embedding::AppHost::addShutdownStep("worker", [&pool] {
        return pool.run([] { return 2; }).then([](int) { finishedSteps().push_back("worker"); });
    });
    embedding::AppHost::addShutdownStep("timer", [] {
        Promise<void> done;
        EventLoop::current().postDelayed(1ms, [done]() mutable { done.setValue(); });
        return done.future().then([] { finishedSteps().push_back("timer"); });
    });

    QvEntryArgs args{};
    args.abi_version = QV_ABI_VERSION;
    ASSERT_EQ(embedding::runEntryPoint(&args, [] {}), 0);
    GLibEventLoop& loop = embedding::AppHost::instance().loop();
    const uint32_t budgetMs = 5000;
    gint64 took = 0;
    loop.post([&] {
        const gint64 start = g_get_monotonic_time();
        embedding::runShutdown(budgetMs);
        took = g_get_monotonic_time() - start;
        loop.quit();
    });
    loop.run();
    EXPECT_EQ(finishedSteps(), (std::vector<std::string>{"posted", "worker", "timer"}));
    EXPECT_LT(took, gint64(budgetMs) * 1000);
}
