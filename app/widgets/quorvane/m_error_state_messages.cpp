// In the application, an error state without a message of its own shows the
// words the failure-text module gives its error.
#include "app/core/errors/user_message.h"
#include "app/widgets/quorvane/m_states.h"

namespace quorvane {
namespace {

const bool kInstalled = [] {
    MErrorState::setUserMessageResolver(
        [](std::exception_ptr error) -> std::optional<std::string> { return userMessageFor(error); });
    return true;
}();

}  // namespace
}  // namespace quorvane
