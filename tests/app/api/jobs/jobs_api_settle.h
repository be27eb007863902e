#pragma once
// Waiting for a job board call on the test loop, whose clock moves on so the
// client's retry waits pass, and reading its listing or its failure.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <optional>

#include "app/api/jobs/jobs_api.h"
#include "platform/async/future.h"
#include "platform/async/test_event_loop.h"

namespace quorvane::testing_jobs {

template <class T>
bool settle(platform::TestEventLoop& loop, const platform::Future<T>& f) {
    for (int i = 0; i < 600 && !f.isReady(); ++i) {
        loop.runUntil([&] { return f.isReady(); }, std::chrono::milliseconds(15));
        if (!f.isReady()) loop.advanceOpen(std::chrono::milliseconds(100));
    }
    loop.runUntilIdle();
    return f.isReady();
}

template <class T>
T value(platform::TestEventLoop& loop, platform::Future<T> f) {
    EXPECT_TRUE(settle(loop, f));
    return f.get();
}

template <class T>
std::optional<JobsApiException> failure(platform::TestEventLoop& loop, platform::Future<T> f) {
    EXPECT_TRUE(settle(loop, f));
    EXPECT_TRUE(f.hasError());
    try {
        f.get();
    } catch (const JobsApiException& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not the board's failure: " << e.what();
    }
    return std::nullopt;
}

}  // namespace quorvane::testing_jobs
