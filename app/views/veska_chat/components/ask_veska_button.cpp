#include "app/views/veska_chat/components/ask_veska_button.h"

#include "app/providers/user/current_uid_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/veska_chat/genui/case_genui_sheet.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/event_loop.h"
#include "platform/sentry/sentry.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

void ensureSheetStyle() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(
        ".quorvane-sheet.case-assistant-sheet { border-top-left-radius: 20px; border-top-right-radius: 20px; }\n");
}

}  // namespace

AskVeskaButton::AskVeskaButton(std::string caseId) : caseId_(std::move(caseId)) {
    set_name("ask-veska-button");
    set_image(*Gtk::make_managed<MIcon>("auto_awesome", 18));
    set_relief(Gtk::RELIEF_NONE);
    set_tooltip_text("Ask Veska");
    a11y::setName(*this, "Ask Veska");
    signal_clicked().connect([this] { showAskVeskaSheet(*this, caseId_).ignore(); });
}

platform::Future<void> showAskVeskaSheet(Gtk::Widget& context, const std::string& caseId,
                                         const std::optional<std::string>& seedPrompt) {
    SentryService::instance().captureUIEvent("AskVeskaPressed");
    platform::sentry::Breadcrumb crumb;
    crumb.message = "AskVeskaPressed";
    crumb.category = "ai";
    crumb.level = platform::sentry::Level::info;
    crumb.timestamp = std::chrono::time_point_cast<platform::WallTime::duration>(std::chrono::system_clock::now());
    platform::sentry::ValueMap data;
    data.set("caseId", platform::sentry::Value(caseId));
    crumb.data = std::move(data);
    platform::sentry::Sentry::addBreadcrumb(std::move(crumb));

    platform::ProviderContainer* container = platform::ProviderScope::of(context);
    if (!container) co_return;
    ensureSheetStyle();
    platform::DraggableSheetOptions options;
    options.title = "Ask Veska about this case";
    // 85 % of the window's height, up to all of it.
    options.snaps = {0.85, 0.85, 1.0, {}};
    options.styleClass = "case-assistant-sheet";
    auto closing = platform::showDraggableSheet<bool>(
        context,
        [container, caseId, seedPrompt](std::shared_ptr<platform::SheetHandle<bool>> handle) -> Gtk::Widget* {
            auto* sheet = Gtk::make_managed<CaseGenUiSheet>(*container, caseId, seedPrompt);
            // The conversation is the member's: it closes when the member
            // signs out or another signs in.
            const auto member = platform::read(*container, currentUIDProvider);
            std::weak_ptr<platform::SheetHandle<bool>> weak = handle;
            platform::ProviderBinding::watch(*sheet, *container, currentUIDProvider,
                                             [member, weak](const std::optional<std::string>& now) {
                                                 if (now == member) return;
                                                 platform::EventLoop::current().post([weak] {
                                                     if (auto h = weak.lock()) h->dismiss();
                                                 });
                                             });
            // The sheet covers the window's own notices: its copies say so on
            // the sheet.
            auto* notices = Gtk::make_managed<platform::SnackbarHost>();
            notices->add(*sheet);
            return notices;
        },
        std::move(options));
    co_await std::move(closing);
}

}  // namespace quorvane
