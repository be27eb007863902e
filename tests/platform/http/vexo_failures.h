#pragma once
// Reading a request's failure in transport tests.
#include <gtest/gtest.h>

#include <exception>

#include "platform/async/test_event_loop.h"
#include "platform/http/vexo_exception.h"

namespace testing_http {

// The VexoException inside `error`; a test failure when it is something else.
inline platform::VexoException vexoOf(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const platform::VexoException& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not a VexoException: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "not a VexoException";
    }
    return platform::VexoException::unknown(platform::RequestOptions{}, nullptr, "no failure");
}

// Runs the loop and answers how `f` failed.
template <class T>
platform::VexoException failureOf(platform::TestEventLoop& loop, const platform::Future<T>& f) {
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasError());
    if (!f.hasError()) return platform::VexoException::unknown(platform::RequestOptions{}, nullptr, "no failure");
    return vexoOf(f.error());
}

}  // namespace testing_http
