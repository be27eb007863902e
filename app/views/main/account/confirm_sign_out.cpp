#include "app/views/main/account/confirm_sign_out.h"

#include <gtkmm/widget.h>

#include <memory>
#include <optional>

#include "app/db/db_helper.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/cbde/utils/cbde_draft_store.h"
#include "app/views/cbde/utils/pending_grade.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

std::string counted(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string signOutMessage(const UnsentWork& work) {
    const std::string note = unsentWorkNote(work);
    return "Are you sure you want to sign out?" + (note.empty() ? std::string() : "\n\n" + note);
}

std::string unsentWorkNote(const UnsentWork& work) {
    std::vector<std::string> parts;
    if (work.caseDrafts > 0) parts.push_back(counted(work.caseDrafts, "case draft or upload", "case drafts or uploads"));
    if (work.assessmentDrafts > 0)
        parts.push_back(counted(work.assessmentDrafts, "assessment draft", "assessment drafts"));
    if (work.unsentGrades > 0) parts.push_back(counted(work.unsentGrades, "unsent grade", "unsent grades"));
    if (work.unknown)
        return "This computer may hold drafts or uploads that have not reached the server. Signing out deletes them "
               "from this computer.";
    if (parts.empty()) return {};
    std::string list = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) list += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return "This computer holds " + list +
           " that have not reached the server. Signing out deletes them from this computer.";
}

platform::Future<UnsentWork> countUnsentWork(platform::ProviderContainer* container) {
    UnsentWork work;
    if (!container) {
        work.unknown = true;
        co_return work;
    }
    auto pendingCounts = dbHelperOf(*container).featureRowCounts();
    std::vector<std::pair<std::string, std::int64_t>> counts;
    try {
        counts = co_await std::move(pendingCounts);
    } catch (...) {
        // Say there may be work rather than that there is none.
        work.unknown = true;
        co_return work;
    }
    for (const auto& [table, n] : counts) {
        if (table == "case_create_drafts") work.caseDrafts = n;
        if (table == "cbde_drafts") work.assessmentDrafts = n;
    }
    // Only the member's own rows: another member's drafts and kept outbox
    // stay on this computer. The outbox is one row holding every grade:
    // count the grades, apart from the drafts.
    const std::optional<std::string> member = platform::read(*container, currentUserIdProvider);
    if (work.assessmentDrafts > 0 && member && !member->empty()) {
        std::shared_ptr<CbdeDraftStore> store = cbdeDraftStoreOf(*container);
        auto counting = store->countForUser(*member);
        auto reading = store->readEntry(DraftStorePendingGradeStorage::entryKey(*member));
        try {
            work.assessmentDrafts = co_await std::move(counting);
            std::optional<nlohmann::ordered_json> entry = co_await std::move(reading);
            if (entry) {
                work.assessmentDrafts -= 1;
                if (entry->is_object() && entry->contains("items") && (*entry)["items"].is_array())
                    work.unsentGrades = static_cast<std::int64_t>((*entry)["items"].size());
            }
        } catch (...) {
            work.unknown = true;
        }
    }
    co_return work;
}

void confirmSignOut(Gtk::Widget& context, std::function<void()> afterSignOut) {
    SentryService::instance().captureUIEvent("LogoutDialogOpened");
    platform::ProviderContainer* container = platform::ProviderScope::of(context);
    platform::WidgetWatch anchor(context);
    countUnsentWork(container)
        .then([container, anchor, afterSignOut](const UnsentWork& work) {
            Gtk::Widget* target = anchor.get();
            if (!target) return;
            CDialog dialog{
                .title = "Sign out",
                .content = signOutMessage(work),
                .type = DialogType::confirmation,
                .onConfirm =
                    [container, afterSignOut] {
                        SentryService::instance().captureUIEvent("LogoutConfirmButtonPressed");
                        if (!container) return;
                        auto signingOut = runLogoutFromTap(*container);
                        signingOut.ignore();
                        if (afterSignOut)
                            signingOut.onResult([afterSignOut](const auto*, std::exception_ptr) { afterSignOut(); });
                    },
                .confirmLabel = "Sign out",
            };
            dialog.show(*target).ignore();
        })
        .ignore();
}

}  // namespace quorvane
