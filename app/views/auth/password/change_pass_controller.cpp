#include "app/views/auth/password/change_pass_controller.h"

#include <typeinfo>

#include "app/config/root/root_providers.h"
#include "app/core/buses/app_buses.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/user/user_repository.h"
#include "app/repositories/user/user_repository_provider.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/unicode_text.h"
#include "platform/async/best_effort.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;

Future<void> ChangePassController::changePass(std::string currentPassword, std::string newPassword) {
    setState(ChangePassState::loading());
    const platform::Ref r = ref();
    std::shared_ptr<AppBuses> buses = appBusesOf(r.container());
    std::exception_ptr failure;
    try {
        auto prefs = r.read(sharedPreferencesProvider);
        if (!prefs || !currentUid(*prefs)) throw std::runtime_error("User id not found");
        const std::string email = text::trim(r.read(currentUserEmailProvider));
        auto repository = r.read(userRepositoryProvider);
        Future<void> changed = repository->changeOwnPassword(currentPassword, newPassword);
        co_await std::move(changed);
        Future<bool> again = signInAgain(email, newPassword);
        const bool signedIn = co_await std::move(again);
        if (!signedIn) {
            Future<void> out = runLogoutFromTap(r.container());
            co_await std::move(out);
            buses->publishSessionExpired(kSignInWithNewPasswordMessage);
            if (mounted()) setState(ChangePassState::data(false));
            co_return;
        }
        Future<bool> stored = prefs->setBool(kResetPassKey, false);
        co_await std::move(stored);
        if (mounted()) setState(ChangePassState::data(true));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (mounted()) setState(ChangePassState::error(failure));
}

Future<bool> ChangePassController::signInAgain(std::string email, std::string password) {
    if (email.empty()) co_return false;
    const platform::Ref r = ref();
    // Keeps the automatically released sign-in controller alive meanwhile.
    platform::ProviderSubscription hold = r.listen(authControllerProvider, [](const auto*, const auto&) {});
    std::string failedType;
    try {
        auto controller = r.notifier(authControllerProvider);
        Future<void> signedIn = controller->reauthenticate(email, password);
        co_await std::move(signedIn);
        hold.close();
        co_return true;
    } catch (const std::exception& error) {
        failedType = typeid(error).name();
    } catch (...) {
        failedType = "unknown";
    }
    hold.close();
    // The type only: a failure's message may carry what was sent.
    platform::bestEffort("sign-in after password change report", [&] {
        SentryService::instance().captureException(
            std::make_exception_ptr(std::logic_error("sign-in after password change failed: " + failedType)),
            reportHint("ChangePassController", "_signInAgain()"));
    });
    co_return false;
}

const platform::NotifierProvider<ChangePassController> changePassControllerProvider("changePassControllerProvider");

}  // namespace quorvane
