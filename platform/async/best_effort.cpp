#include "platform/async/best_effort.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/async/developer_lines.h"

namespace platform {
namespace {

// Only the error's type: messages may carry member data.
std::string typeOf(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                    &std::free);
        return status == 0 && name ? std::string(name.get()) : std::string(typeid(e).name());
    } catch (...) {
        // Not a std::exception: nothing to name.
    }
    return "unknown error";
}

}  // namespace

void noteIgnoredFailure(std::string_view what, std::exception_ptr error) noexcept {
    try {
        if (!DeveloperLines::enabled()) return;
        DeveloperLines::write("[best effort] " + std::string(what) + " failed: " + typeOf(error));
    } catch (...) {
        // The note itself failing (a throwing sink, no memory) is the one
        // failure with nowhere left to go.
    }
}

}  // namespace platform
