// The open download on its worker thread: answers arrive on the loop by
// message, closing and a dead worker end reads as the member expects.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <latch>

#include "app/services/import/isolate_instagram_export.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/services/import/instagram_zip_fixtures.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
namespace fx = quorvane::testing;
using M = fx::ZipFixtureEntry::Method;
using Opened = std::shared_ptr<IsolateInstagramExport>;

class IsolateInstagramExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ig-worker-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "download.zip").string();
        fx::writeFile(path, fx::zipArchive({fx::ZipFixtureEntry::text("content/posts_1.json",
                                                                      fx::mediaShapePosts({{{"media/posts/a.jpg", "media/posts/b.jpg"}, "Crown", 1704103200}})),
                                            fx::ZipFixtureEntry::text("media/posts/a.jpg", "bytes of a", M::deflated),
                                            fx::ZipFixtureEntry::text("media/posts/b.jpg", "bytes of b", M::stored),
                                            fx::deflateBomb("media/posts/bomb.jpg", 10, 40ull << 20)}));
    }
    void TearDown() override { fs::remove_all(dir); }

    Opened openOk(InstagramWorkerBody body = instagramWorkerMain) {
        auto opening = IsolateInstagramExport::open({path}, std::move(body));
        loop.runUntilIdle();
        EXPECT_TRUE(opening.isReady());
        if (opening.hasError()) {
            ADD_FAILURE() << "open failed";
            return nullptr;
        }
        return opening.get();
    }
    static std::string text(const platform::Future<std::optional<InstagramBytes>>& f) {
        if (!f.isReady()) return "<waiting>";
        if (f.hasError()) {
            try {
                std::rethrow_exception(f.error());
            } catch (const std::exception& e) {
                return std::string("error: ") + e.what();
            }
        }
        const auto& b = f.get();
        return b ? std::string(b->begin(), b->end()) : "<nothing>";
    }

    platform::TestEventLoop loop;
    fs::path dir;
    std::string path;
};

TEST_F(IsolateInstagramExportTest, PostsAndReadsComeFromTheWorker) {
    Opened opened = openOk();
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->posts().size(), 1u);
    EXPECT_EQ(opened->availableImages(opened->posts()[0]).size(), 2u);
    auto a = opened->read("media/posts/a.jpg");
    auto b = opened->read("media/posts/b.jpg");
    auto bomb = opened->read("media/posts/bomb.jpg");
    auto again = opened->read("media/posts/a.jpg");
    loop.runUntilIdle();
    EXPECT_EQ(text(a), "bytes of a");
    EXPECT_EQ(text(b), "bytes of b");
    EXPECT_EQ(text(bomb), "<nothing>") << "the worker turns the cap into nothing";
    EXPECT_EQ(text(again), "bytes of a");
    opened->close();
    loop.runUntilIdle();
}

TEST_F(IsolateInstagramExportTest, ProblemsOfTheOpenArriveAsTheirException) {
    auto problemOf = [&](std::vector<std::string> paths) -> std::optional<InstagramExportProblem> {
        auto opening = openInstagramExport(std::move(paths));
        loop.runUntilIdle();
        if (!opening.isReady() || !opening.hasError()) return std::nullopt;
        try {
            std::rethrow_exception(opening.error());
        } catch (const InstagramExportException& e) {
            return e.problem;
        } catch (...) {
            return std::nullopt;
        }
    };
    EXPECT_EQ(problemOf({}), InstagramExportProblem::notInstagramExport);
    EXPECT_EQ(problemOf({(dir / "absent.zip").string()}), InstagramExportProblem::unreadable);
    // A worker whose body throws before answering is a dead worker, not a crash.
    auto opening = IsolateInstagramExport::open(
        {path}, [](InstagramWorkerChannel&, const std::vector<std::string>&, std::stop_token) {
            throw std::runtime_error("broken");
        });
    loop.runUntilIdle();
    ASSERT_TRUE(opening.hasError());
    try {
        std::rethrow_exception(opening.error());
    } catch (const InstagramExportException& e) {
        EXPECT_EQ(e.problem, InstagramExportProblem::unreadable);
    }
}

TEST_F(IsolateInstagramExportTest, ReadsAroundCloseCompleteWithNothing) {
    Opened opened = openOk();
    ASSERT_TRUE(opened);
    auto before = opened->read("media/posts/a.jpg");
    opened->close();
    EXPECT_EQ(text(before), "<nothing>") << "completed by the close itself";
    auto after = opened->read("media/posts/b.jpg");
    EXPECT_EQ(text(after), "<nothing>");
    opened->close();
    loop.runUntilIdle();
    EXPECT_EQ(text(before), "<nothing>");
}

TEST_F(IsolateInstagramExportTest, AKilledWorkerFailsWaitingAndLaterReads) {
    Opened opened = openOk([](InstagramWorkerChannel& channel, const std::vector<std::string>&, std::stop_token stop) {
        channel.reply(InstagramWorkerReady{});
        // The first read kills it.
        if (channel.next(stop)) throw std::runtime_error("worker killed");
    });
    ASSERT_TRUE(opened);
    auto waiting = opened->read("media/posts/a.jpg");
    loop.runUntilIdle();
    EXPECT_EQ(text(waiting), "error: Instagram import worker stopped");
    auto later = opened->read("media/posts/b.jpg");
    EXPECT_EQ(text(later), "error: Instagram import worker stopped");
    opened->close();
}

TEST_F(IsolateInstagramExportTest, CloseTwiceSendsOneShutdown) {
    auto shutdowns = std::make_shared<std::atomic<int>>(0);
    auto ended = std::make_shared<std::promise<void>>();
    auto workerEnded = ended->get_future();
    Opened opened = openOk([shutdowns, ended](InstagramWorkerChannel& channel, const std::vector<std::string>&,
                                              std::stop_token stop) {
        channel.reply(InstagramWorkerReady{});
        // Everything queued is taken, the stop notwithstanding.
        while (auto request = channel.next(stop))
            if (std::holds_alternative<InstagramShutdown>(*request)) ++*shutdowns;
        ended->set_value();
    });
    ASSERT_TRUE(opened);
    opened->close();
    opened->close();
    opened.reset();
    loop.runUntilIdle();
    ASSERT_EQ(workerEnded.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(shutdowns->load(), 1);
}

TEST_F(IsolateInstagramExportTest, TheLoopRunsWhileTheWorkerOpens) {
    auto release = std::make_shared<std::latch>(1);
    auto opening = IsolateInstagramExport::open(
        {path}, [release](InstagramWorkerChannel& channel, const std::vector<std::string>& paths, std::stop_token stop) {
            release->wait();
            instagramWorkerMain(channel, paths, stop);
        });
    bool ranMeanwhile = false;
    loop.post([&] {
        ranMeanwhile = true;
        release->count_down();
    });
    loop.runUntilIdle();
    EXPECT_TRUE(ranMeanwhile);
    ASSERT_TRUE(opening.isReady());
    ASSERT_FALSE(opening.hasError());
    opening.get()->close();
}

}  // namespace
}  // namespace quorvane
