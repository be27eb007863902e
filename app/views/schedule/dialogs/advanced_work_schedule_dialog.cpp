#include "app/views/schedule/dialogs/advanced_work_schedule_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <glibmm/main.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "app/api/vexo_instance.h"
#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/core/errors/user_message.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/views/schedule/dialogs/schedule_exception_editor.h"
#include "app/views/schedule/dialogs/schedule_pattern_editor.h"
#include "app/views/schedule/providers/schedule_pattern_notifier.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "app/views/schedule/widgets/consolidated_schedule_view.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr const char* kPatternsFailed = "Couldn't load schedule patterns. Please try again.";
constexpr const char* kExceptionsFailed = "Couldn't load schedule exceptions. Please try again.";
constexpr const char* kLocationsFailed = "Couldn't load locations. Please try again.";
constexpr const char* kSaveFailed = "Couldn't save the schedule pattern. Please try again.";
constexpr const char* kExceptionFailed = "Couldn't save the schedule exception. Please try again.";
constexpr const char* kDeleteFailed = "Couldn't delete the schedule exception. Please try again.";
constexpr const char* kPromoteFailed = "Couldn't promote the legacy schedule. Please try again.";

}  // namespace

const platform::Provider<AdvancedWorkScheduleOpener> advancedWorkScheduleDialogProvider(
    "advancedWorkScheduleDialogProvider", [](platform::Ref) { return AdvancedWorkScheduleOpener{}; });

std::string formatDateOnly(const platform::CivilDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    return text;
}

struct AdvancedWorkScheduleDialog::Lists {
    platform::AsyncValue<std::vector<SchedulePatternModel>> patterns =
        platform::AsyncValue<std::vector<SchedulePatternModel>>::loading();
    platform::AsyncValue<std::vector<ScheduleExceptionModel>> exceptions =
        platform::AsyncValue<std::vector<ScheduleExceptionModel>>::loading();
    platform::AsyncValue<std::vector<OrganizationLocationModel>> locations =
        platform::AsyncValue<std::vector<OrganizationLocationModel>>::loading();
    // Promotion is safe only once the patterns have loaded without error.
    bool patternsLoaded = false;
};

AdvancedWorkScheduleDialog::AdvancedWorkScheduleDialog(platform::ProviderContainer& container,
                                                       OrganizationMembershipModel membership,
                                                       std::optional<WorkScheduleModel> workSchedule,
                                                       platform::CivilDate today, Close close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      membership_(std::move(membership)),
      workSchedule_(std::move(workSchedule)),
      today_(today),
      close_(std::move(close)),
      lists_(std::make_unique<Lists>()) {
    get_style_context()->add_class("advanced-work-schedule");
    set_border_width(16);
    userId_ = platform::read(container_, currentUIDProvider).value_or("");

    patternEditor_ = [this](Gtk::Widget& from, SchedulePatternModel pattern,
                            std::vector<OrganizationLocationModel> locations) {
        return SchedulePatternEditor::open(from, &container_, std::move(pattern), std::move(locations), today_);
    };
    exceptionEditor_ = [](Gtk::Widget& from, platform::CivilDate date, std::vector<OrganizationLocationModel> locations,
                          std::optional<ScheduleExceptionModel> existing) {
        return ScheduleExceptionEditor::open(from, date, std::move(locations), std::move(existing));
    };

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("x-office-calendar-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    a11y::exclude(*icon);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>("Advanced Work Schedule");
    title->get_style_context()->add_class("title");
    title->set_xalign(0);
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto* closeButton = Gtk::make_managed<Gtk::Button>();
    closeButton->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
    closeButton->set_relief(Gtk::RELIEF_NONE);
    closeButton->set_tooltip_text("Close");
    a11y::setName(*closeButton, "Close");
    closeButton->signal_clicked().connect([this] {
        if (close_) close_(std::nullopt);
    });
    header->pack_end(*closeButton, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    auto* line = Gtk::make_managed<Gtk::Label>(
        "Use weekly/monthly rotation patterns, location-specific assignments, and per-day hour variations.");
    line->set_xalign(0);
    line->set_line_wrap(true);
    line->get_style_context()->add_class("dim-label");
    pack_start(*line, Gtk::PACK_SHRINK);

    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);

    auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    promote_ = Gtk::make_managed<Gtk::Button>("Promote legacy schedule");
    promote_->set_image_from_icon_name("go-up-symbolic", Gtk::ICON_SIZE_BUTTON);
    promote_->set_always_show_image(true);
    promote_->get_style_context()->add_class("outlined");
    promote_->signal_clicked().connect([this] { (void)promoteLegacySchedule(); });
    footer->pack_start(*promote_, Gtk::PACK_SHRINK);
    done_ = Gtk::make_managed<Gtk::Button>("Done");
    done_->get_style_context()->add_class("suggested-action");
    done_->signal_clicked().connect([this] {
        if (close_) close_(true);
    });
    footer->pack_end(*done_, Gtk::PACK_SHRINK);
    pack_start(*footer, Gtk::PACK_SHRINK);

    const SchedulePatternsKey key{userId_, membership_.id};
    if (!userId_.empty() && !membership_.id.empty()) {
        platform::ProviderBinding::watch(*this, container_, schedulePatternsProvider(key), [this](const auto& value) {
            lists_->patterns = value;
            if (!value.isLoading() && !value.hasError()) lists_->patternsLoaded = true;
            if (value.hasError() && !value.isLoading()) lists_->patternsLoaded = false;
            redraw();
        });
        platform::ProviderBinding::watch(*this, container_, scheduleExceptionsProvider(key), [this](const auto& value) {
            lists_->exceptions = value;
            redraw();
        });
    } else {
        auto missing = std::make_exception_ptr(std::invalid_argument("no signed-in member or membership"));
        lists_->patterns = platform::AsyncValue<std::vector<SchedulePatternModel>>::error(missing);
    }
    platform::ProviderBinding::watch(*this, container_, organizationLocationsProvider(membership_.organizationId),
                                     [this](const auto& value) {
                                         lists_->locations = value;
                                         redraw();
                                     });
    // The editor belongs to the member who opened it.
    platform::ProviderBinding::watch(*this, container_, currentUIDProvider,
                                     [this](const std::optional<std::string>& uid) {
                                         if (uid.value_or("") != userId_ && close_) close_(std::nullopt);
                                     });
    redraw();
    show_all();
}

AdvancedWorkScheduleDialog::~AdvancedWorkScheduleDialog() = default;

std::vector<SchedulePatternModel> AdvancedWorkScheduleDialog::patterns() const {
    if (const auto* held = lists_->patterns.valueOrNull()) return *held;
    return {};
}

std::vector<OrganizationLocationModel> AdvancedWorkScheduleDialog::locations() const {
    if (const auto* held = lists_->locations.valueOrNull()) return *held;
    return {};
}

void AdvancedWorkScheduleDialog::redraw() {
    promote_->set_sensitive(workSchedule_.has_value() && lists_->patternsLoaded);
    std::string error;
    bool loading = false;
    auto state = [&](const auto& value, const char* fallback) {
        if (!error.empty() || loading) return;
        if (value.hasError() && !value.isLoading()) {
            error = userMessageFor(value.error(), fallback);
        } else if (!value.hasValue()) {
            loading = true;
        }
    };
    state(lists_->patterns, kPatternsFailed);
    state(lists_->exceptions, kExceptionsFailed);
    state(lists_->locations, kLocationsFailed);
    bodyError_ = error;
    bodyLoading_ = loading;

    if (error.empty() && !loading) {
        if (view_) {
            view_->setLists(patterns(), *lists_->exceptions.valueOrNull());
            return;
        }
        for (Gtk::Widget* child : body_->get_children()) body_->remove(*child), delete child;
        ConsolidatedScheduleView::Actions actions;
        actions.onPatternTap = [this](const SchedulePatternModel& pattern) { (void)openPatternEditor(pattern); };
        actions.onAddPattern = [this] { (void)openPatternEditor(std::nullopt); };
        actions.onAddException = [this](const platform::CivilDate& date) { return addException(date); };
        actions.onEditException = [this](const ScheduleExceptionModel& e) { return editException(e); };
        actions.onDeleteException = [this](const ScheduleExceptionModel& e) { return deleteException(e); };
        view_ = Gtk::make_managed<ConsolidatedScheduleView>(patterns(), *lists_->exceptions.valueOrNull(),
                                                            std::move(actions), today_);
        body_->pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
        view_->show_all();
        return;
    }
    for (Gtk::Widget* child : body_->get_children()) body_->remove(*child), delete child;
    view_ = nullptr;
    if (loading) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->set_size_request(32, 32);
        spinner->start();
        a11y::setName(*spinner, "Loading schedule");
        body_->pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    } else {
        auto* text = Gtk::make_managed<Gtk::Label>(error);
        text->set_line_wrap(true);
        text->set_justify(Gtk::JUSTIFY_CENTER);
        body_->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    }
    body_->show_all();
}

bool AdvancedWorkScheduleDialog::sameMember() const {
    return platform::read(container_, currentUIDProvider).value_or("") == userId_;
}

void AdvancedWorkScheduleDialog::notice(const std::string& text, bool error) {
    lastMessage_ = text;
    WidgetSnackBarContext snack(*this);
    if (error) {
        SnackBarMessenger::showError(snack, text, std::chrono::seconds(6));
    } else {
        SnackBarMessenger::showSuccess(snack, text, std::chrono::seconds(4));
    }
}

void AdvancedWorkScheduleDialog::reloadPatterns() {
    auto alive = lifetime_.token();
    // After the writer's own reload, if it made one; from the loop, not
    // from inside the answer's handling.
    Glib::signal_idle().connect_once([this, alive] {
        if (!alive) return;
        const auto key = schedulePatternsProvider(SchedulePatternsKey{userId_, membership_.id});
        if (!platform::read(container_, key).isLoading()) platform::invalidate(container_, key);
    });
}

void AdvancedWorkScheduleDialog::reloadExceptions() {
    platform::invalidate(container_, scheduleExceptionsProvider(SchedulePatternsKey{userId_, membership_.id}));
}

platform::Future<void> AdvancedWorkScheduleDialog::openPatternEditor(std::optional<SchedulePatternModel> pattern) {
    auto alive = lifetime_.token();
    const bool existing = pattern.has_value() && !pattern->id.empty();
    SchedulePatternModel draft;
    if (pattern) {
        draft = std::move(*pattern);
    } else {
        draft.membershipId = membership_.id;
        draft.patternType = PatternType::weekly;
        draft.useLastFullWeek = false;
        draft.isActive = true;
        draft.priority = 0;
    }
    const std::string userId = userId_;
    const std::string membershipId = membership_.id;
    while (true) {
        auto opening = patternEditor_(*this, draft, locations());
        std::optional<SchedulePatternModel> result = co_await std::move(opening);
        if (!result || !alive) co_return;
        auto store = platform::notifier(container_, schedulePatternProvider);
        std::exception_ptr thrown;
        try {
            if (existing) {
                auto updating = store->updatePattern(userId, membershipId, *result);
                co_await std::move(updating);
            } else {
                auto creating = store->createPattern(userId, membershipId, *result);
                co_await std::move(creating);
            }
        } catch (...) {
            thrown = std::current_exception();
        }
        if (!thrown) {
            // The month shows the saved pattern even when the writer is no
            // longer held by anyone to reload it.
            if (alive && sameMember()) reloadPatterns();
            co_return;
        }
        logUiError(thrown, "AdvancedWorkSchedule.savePattern");
        // Another member signed in meanwhile: nothing of this is theirs.
        if (!alive || !sameMember()) co_return;
        notice(userMessageFor(thrown, kSaveFailed), true);
        // Open it again with what the member entered.
        draft = std::move(*result);
    }
}

platform::Future<void> AdvancedWorkScheduleDialog::addException(platform::CivilDate date) {
    auto alive = lifetime_.token();
    const std::vector<SchedulePatternModel> held = patterns();
    auto opening = exceptionEditor_(*this, date, locations(), std::nullopt);
    std::optional<ScheduleExceptionDraft> draft = co_await std::move(opening);
    if (!draft || !alive) co_return;
    const SchedulePatternModel* owner = patternOfDay(held, date);
    std::optional<std::string> patternId;
    if (owner) patternId = owner->id;
    std::exception_ptr thrown;
    try {
        auto api = platform::read(container_, vexoInstanceProvider(std::nullopt));
        auto sending = addScheduleException(api, userId_, membership_.id, scheduleExceptionBody(patternId, date, *draft));
        co_await std::move(sending);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) logUiError(thrown, "AdvancedWorkSchedule.addException");
    if (!alive || !sameMember()) co_return;
    if (thrown) {
        notice(userMessageFor(thrown, kExceptionFailed), true);
        co_return;
    }
    reloadExceptions();
    notice("Exception added", false);
}

platform::Future<void> AdvancedWorkScheduleDialog::editException(ScheduleExceptionModel exception) {
    auto alive = lifetime_.token();
    auto opening = exceptionEditor_(*this, exception.exceptionDate, locations(), exception);
    std::optional<ScheduleExceptionDraft> draft = co_await std::move(opening);
    if (!draft || !alive) co_return;
    std::exception_ptr thrown;
    try {
        auto api = platform::read(container_, vexoInstanceProvider(std::nullopt));
        auto sending = updateScheduleException(api, userId_, membership_.id, exception.id,
                                               scheduleExceptionBody(exception.patternId, exception.exceptionDate, *draft));
        co_await std::move(sending);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) logUiError(thrown, "AdvancedWorkSchedule.editException");
    if (!alive || !sameMember()) co_return;
    if (thrown) {
        notice(userMessageFor(thrown, kExceptionFailed), true);
        co_return;
    }
    reloadExceptions();
    notice("Exception updated", false);
}

platform::Future<void> AdvancedWorkScheduleDialog::deleteException(ScheduleExceptionModel exception) {
    auto alive = lifetime_.token();
    std::exception_ptr thrown;
    try {
        auto api = platform::read(container_, vexoInstanceProvider(std::nullopt));
        auto sending = deleteScheduleException(api, userId_, membership_.id, exception.id);
        co_await std::move(sending);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) logUiError(thrown, "AdvancedWorkSchedule.deleteException");
    if (!alive || !sameMember()) co_return;
    if (thrown) {
        notice(userMessageFor(thrown, kDeleteFailed), true);
        co_return;
    }
    reloadExceptions();
    notice("Exception deleted", false);
}

platform::Future<void> AdvancedWorkScheduleDialog::promoteLegacySchedule() {
    if (!workSchedule_ || !lists_->patternsLoaded) co_return;
    std::optional<SchedulePatternModel> pattern = promotedLegacyPattern(membership_.id, *workSchedule_);
    if (!pattern) co_return;
    if (!patterns().empty()) {
        notice("Patterns already exist. Legacy promotion skipped.", false);
        co_return;
    }
    auto alive = lifetime_.token();
    auto store = platform::notifier(container_, schedulePatternProvider);
    std::exception_ptr thrown;
    try {
        auto creating = store->createPattern(userId_, membership_.id, *pattern);
        co_await std::move(creating);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) logUiError(thrown, "AdvancedWorkSchedule.promote");
    if (!alive || !sameMember()) co_return;
    if (thrown) {
        notice(userMessageFor(thrown, kPromoteFailed), true);
        co_return;
    }
    reloadPatterns();
    notice("Legacy schedule promoted to advanced weekly pattern", false);
}

platform::Future<bool> AdvancedWorkScheduleDialog::open(Gtk::Widget& from, platform::ProviderContainer& container,
                                                        OrganizationMembershipModel membership,
                                                        std::optional<WorkScheduleModel> workSchedule) {
    const AdvancedWorkScheduleOpener opener = platform::read(container, advancedWorkScheduleDialogProvider);
    if (!opener) return platform::Future<bool>::ready(false);
    return opener(from, std::move(membership), std::move(workSchedule));
}

namespace {

platform::Future<bool> showAdvanced(Gtk::Widget& from, platform::ProviderContainer& container,
                                    OrganizationMembershipModel membership,
                                    std::optional<WorkScheduleModel> workSchedule) {
    const platform::CivilDate today = platform::CivilDate::fromDateTime(platform::Clock::system().now());
    auto showing = platform::showDialog<bool>(
        from,
        [&from, &container, membership, workSchedule, today](std::shared_ptr<platform::DialogHandle<bool>> handle)
            -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            auto* dialog = Gtk::make_managed<AdvancedWorkScheduleDialog>(
                container, membership, workSchedule, today, [weak](std::optional<bool> result) {
                    auto h = weak.lock();
                    if (!h) return;
                    if (result)
                        h->close(*result);
                    else
                        h->dismiss();
                });
            // At most 1000 by 820; a smaller window shrinks it.
            int width = 1000;
            int height = 820;
            if (auto* top = from.get_toplevel()) {
                width = std::min(width, std::max(320, top->get_allocated_width() - 48));
                height = std::min(height, std::max(320, top->get_allocated_height() - 48));
            }
            dialog->set_size_request(width, height);
            return dialog;
        },
        platform::DialogOptions{.scrimLabel = "Close the work schedule"});
    std::optional<bool> result = co_await std::move(showing);
    co_return result.value_or(false);
}

}  // namespace

platform::Future<bool> AdvancedWorkScheduleDialog::show(Gtk::Widget& from, platform::ProviderContainer& container,
                                                        OrganizationMembershipModel membership,
                                                        std::optional<WorkScheduleModel> workSchedule) {
    return showAdvanced(from, container, std::move(membership), std::move(workSchedule));
}

}  // namespace quorvane
