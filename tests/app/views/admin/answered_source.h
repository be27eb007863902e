#pragma once
// A source a test answers when it wants: each fetch is counted and stays
// pending until `answer` or `fail`.
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/async/future.h"
#include "platform/state/providers.h"

namespace quorvane::testing_admin {

template <class T>
struct AnsweredSource {
    int fetches = 0;
    std::optional<platform::Promise<T>> promise;
    platform::ProviderOverride over(const platform::FutureProvider<T>& p) {
        return p.overrideWith([this](platform::Ref) {
            ++fetches;
            promise.emplace();
            return promise->future();
        });
    }
    void answer(T value) { promise->setValue(std::move(value)); }
    void fail(const std::string& why = "down") { promise->setError(std::make_exception_ptr(std::runtime_error(why))); }
};

}  // namespace quorvane::testing_admin
