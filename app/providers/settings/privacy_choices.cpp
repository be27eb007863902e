#include "app/providers/settings/privacy_choices.h"

#include <stdexcept>

#include "platform/state/providers.h"

namespace quorvane {

const platform::FutureProvider<PrivacyChoices> privacyChoicesProvider("privacyChoicesProvider", [](platform::Ref) {
    return platform::Future<PrivacyChoices>::failed(
        std::make_exception_ptr(std::runtime_error("privacy choices are not available")));
});

}  // namespace quorvane
