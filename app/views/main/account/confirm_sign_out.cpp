#include "app/views/main/account/confirm_sign_out.h"

#include "app/services/auth/session/session_end.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/auth/widgets/c_dialog.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

void confirmSignOut(Gtk::Widget& context) {
    SentryService::instance().captureUIEvent("LogoutDialogOpened");
    platform::ProviderContainer* container = platform::ProviderScope::of(context);
    CDialog dialog{
        .title = "Sign out",
        .content = "Are you sure you want to sign out?",
        .type = DialogType::confirmation,
        .onConfirm =
            [container] {
                SentryService::instance().captureUIEvent("LogoutConfirmButtonPressed");
                if (container) runLogoutFromTap(*container).ignore();
            },
        .confirmLabel = "Sign out",
    };
    dialog.show(context).ignore();
}

}  // namespace quorvane
