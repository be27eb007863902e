#pragma once
// Failures that are ignored on purpose go through one of these, by name, so
// an empty `catch (...)` stands out in review. Each ignored failure leaves a
// developer line ("[best effort] <what> failed: <error type>"); none reaches the
// caller. Name the work, never the data it handled.
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/async/future.h"

namespace platform {

// Leaves the developer line for an ignored failure. Never throws.
void noteIgnoredFailure(std::string_view what, std::exception_ptr error) noexcept;

// Runs `fn`; a failure is noted and goes no further. True when `fn`
// returned normally.
template <class Fn>
bool bestEffort(std::string_view what, Fn&& fn) noexcept {
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (...) {
        noteIgnoredFailure(what, std::current_exception());
        return false;
    }
}

// Completes when `f` settles, whatever its outcome; a failure is noted.
// Awaiting the answer never throws.
template <class T>
Future<void> settled(Future<T> f, std::string what = "awaited work") {
    try {
        co_await std::move(f);
    } catch (...) {
        noteIgnoredFailure(what, std::current_exception());
    }
}

// Starts the work `start` returns a future of and completes when it settles;
// a failure to start or of the work is noted. Awaiting it never throws.
template <class Start>
    requires std::is_invocable_v<Start&>
Future<void> settled(std::string what, Start start) {
    try {
        auto work = start();
        co_await std::move(work);
    } catch (...) {
        noteIgnoredFailure(what, std::current_exception());
    }
}

}  // namespace platform
