#pragma once
// A provider's value, or `fallback` where reading it fails (a seam this build
// or test never provides). The failure is noted like every ignored one.
#include <exception>
#include <string_view>
#include <utility>

#include "platform/async/best_effort.h"
#include "platform/state/provider.h"

namespace platform {

template <class T, class P>
T readOr(const Ref& ref, const P& provider, T fallback, std::string_view what = "provider read") {
    try {
        return ref.read(provider);
    } catch (...) {
        noteIgnoredFailure(what, std::current_exception());
        return fallback;
    }
}

}  // namespace platform
