#include "app/views/feature_request/feature_request_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/views/shared/support/support_confirmation_copy.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/feature_request/feature_request.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/quorvane/m_chip.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/snackbar_host.h"
#include "platform/async/lifetime.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

using platform::Future;

namespace {

struct Choice {
    const char* label;
    const char* value;
};

Gtk::ComboBoxText* dropDown(const char* name, const std::vector<Choice>& choices, const std::string& current,
                            std::function<void(const std::string&)> onPick) {
    auto* combo = Gtk::make_managed<Gtk::ComboBoxText>();
    combo->set_name(name);
    for (const Choice& c : choices) combo->append(c.value, c.label);
    combo->set_active_id(current);
    combo->signal_changed().connect([combo, onPick] { onPick(combo->get_active_id()); });
    return combo;
}

Gtk::Box* labelled(const std::string& label, Gtk::Widget& control) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* l = Gtk::make_managed<Gtk::Label>(label);
    l->set_xalign(0);
    box->pack_start(*l, Gtk::PACK_SHRINK);
    box->pack_start(control, Gtk::PACK_SHRINK);
    control.get_accessible()->set_name(label);
    return box;
}

class FeatureRequestDialogView : public Gtk::Box {
public:
    FeatureRequestDialogView(platform::ProviderContainer& container, std::shared_ptr<platform::DialogHandle<bool>> handle,
                             platform::WidgetWatch context)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container), handle_(std::move(handle)),
          context_(std::move(context)) {
        set_name("feature_request_dialog");
        set_size_request(440, -1);
        subscription_ = platform::listen(container_, featureRequestProvider,
                                         lifetime_.guard([this](const auto*, const auto&) { refresh(); }));
        request_ = platform::notifier(container_, featureRequestProvider);
        build();
        show_all();
        refresh();
    }
    ~FeatureRequestDialogView() override {
        lifetime_.end();
        subscription_.close();
    }

private:
    void build() {
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_propagate_natural_height(true);
        scroller->set_max_content_height(520);
        auto* form = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
        scroller->add(*form);
        pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

        auto* question = Gtk::make_managed<Gtk::Label>("How important is this to you?");
        question->set_xalign(0);
        form->pack_start(*question, Gtk::PACK_SHRINK);
        MChoiceChips::Params chips;
        chips.options = {{"nice_to_have", "Nice to have", "thumbs-up-symbolic"},
                         {"daily_use", "Would use daily", "x-office-calendar-symbolic"},
                         {"critical", "Can't use app without it", "dialog-warning-symbolic"}};
        chips.allowClear = true;  // tapping the chosen one clears it
        chips.accessibleName = "How important is this to you?";
        chips.onChanged = [this](const std::optional<std::string>& id) { importance_ = id; };
        importanceChips_ = Gtk::make_managed<MChoiceChips>(std::move(chips));
        tintMChip(*importanceChips_->chip("nice_to_have"), "on-surface-variant", "@on_surface_variant");
        tintMChip(*importanceChips_->chip("daily_use"), "blue-3b82f6", "#3b82f6");
        tintMChip(*importanceChips_->chip("critical"), "error", "@error");
        importanceChips_->set_name(FeatureRequestDialog::kImportance);
        form->pack_start(*importanceChips_, Gtk::PACK_SHRINK);

        InputField::Params goal;
        goal.label = "What are you trying to accomplish?";
        goal.hint = "e.g., Find cases by diagnosis";
        goal.minLines = 3;
        goal.maxLines = 5;
        goal.key = FeatureRequestDialog::kGoal;
        goal.validator = [](const std::string& text) { return FeatureRequestDialog::checkGoal(text); };
        goal_ = Gtk::make_managed<InputField>(std::move(goal));
        form->pack_start(*goal_, Gtk::PACK_SHRINK);
        InputField::Params workaround;
        workaround.label = "What do you do today instead?";
        workaround.hint = "(optional)";
        workaround.minLines = 2;
        workaround.maxLines = 3;
        workaround.key = FeatureRequestDialog::kWorkaround;
        workaround_ = Gtk::make_managed<InputField>(std::move(workaround));
        form->pack_start(*workaround_, Gtk::PACK_SHRINK);

        auto* side = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        side->set_homogeneous(true);
        side->pack_start(*labelled("Feature Type", *dropDown(FeatureRequestDialog::kFeatureType,
                                                             {{"Enhancement", "enhancement"},
                                                              {"New Feature", "new_feature"},
                                                              {"Integration", "integration"},
                                                              {"Other", "other"}},
                                                             featureType_,
                                                             [this](const std::string& v) { featureType_ = v; })));
        side->pack_start(*labelled("Priority", *dropDown(FeatureRequestDialog::kPriority,
                                                         {{"Low", "low"}, {"Medium", "medium"}, {"High", "high"}},
                                                         priority_, [this](const std::string& v) { priority_ = v; })));
        form->pack_start(*side, Gtk::PACK_SHRINK);

        auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        actions->set_halign(Gtk::ALIGN_END);
        cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
        cancel_->set_name(FeatureRequestDialog::kCancelButton);
        cancel_->signal_clicked().connect([this] { handle_->close(false); });
        submit_ = Gtk::make_managed<Gtk::Button>();
        submit_->set_name(FeatureRequestDialog::kSubmitButton);
        // The design system's primary button, not the toolkit's blue.
        submit_->get_style_context()->add_class("m-button");
        submit_->get_style_context()->add_class("primary");
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        submitLabel_ = Gtk::make_managed<Gtk::Label>("Submit Request");
        spinner_ = Gtk::make_managed<Gtk::Spinner>();
        inner->pack_start(*submitLabel_, Gtk::PACK_SHRINK);
        inner->pack_start(*spinner_, Gtk::PACK_SHRINK);
        submit_->add(*inner);
        submit_->get_accessible()->set_name("Submit Request");
        submit_->signal_clicked().connect([this] { submit(); });
        actions->pack_start(*cancel_, Gtk::PACK_SHRINK);
        actions->pack_start(*submit_, Gtk::PACK_SHRINK);
        pack_start(*actions, Gtk::PACK_SHRINK);
    }

    void refresh() {
        if (!request_ || !request_->mounted()) return;
        const bool loading = request_->state().isLoading;
        cancel_->set_sensitive(!loading);
        submit_->set_sensitive(!loading);
        submitLabel_->set_visible(!loading);
        spinner_->set_visible(loading);
        if (loading) spinner_->start(); else spinner_->stop();
    }

    void submit() {
        if (!goal_->validate()) return;
        if (!importance_) {
            platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
            if (!host) host = platform::SnackbarHost::root();
            if (host) {
                platform::SnackbarOptions options;
                options.message = "Please select how important this is";
                options.duration = std::chrono::seconds(4);
                host->showSnackbar(std::move(options));
            }
            return;
        }
        const std::string workaround = workaround_->text();
        runSubmit(this, lifetime_.token(), workaround.empty() ? std::nullopt : std::optional<std::string>(workaround),
                  featureType_, goal_->text(), *importance_, priority_)
            .ignore();
    }

    static Future<void> runSubmit(FeatureRequestDialogView* self, platform::WidgetLifetime::Token alive,
                                  std::optional<std::string> workaround, std::string type, std::string goal,
                                  std::string importance, std::string priority) {
        std::shared_ptr<FeatureRequest> request = self->request_;
        auto sending = request->submitFeatureRequest(workaround, type, goal, importance, priority);
        std::optional<SupportSubmissionResult> result = co_await std::move(sending);
        if (!alive) co_return;
        if (!result) {
            CDialog alert{.title = "Error",
                          .content = "Something went wrong. Your request is still here, so you can try again.",
                          .type = DialogType::alert,
                          .confirmLabel = std::string("OK")};
            alert.show(*self).ignore();
            co_return;
        }
        std::optional<UserModel> member = platform::read(self->container_, currentUserProvider);
        const std::string copy = supportConfirmationCopy(member ? member->email : std::nullopt, "feature", result->triage);
        platform::WidgetWatch context = self->context_;
        auto handle = self->handle_;
        handle->close(true);
        if (Gtk::Widget* on = context.get()) {
            CDialog thanks{.title = "Thanks, we've got it",
                           .content = copy,
                           .type = DialogType::alert,
                           .confirmLabel = std::string("OK")};
            thanks.show(*on).ignore();
        }
    }

    platform::ProviderContainer& container_;
    std::shared_ptr<platform::DialogHandle<bool>> handle_;
    platform::WidgetWatch context_;
    std::optional<std::string> importance_;
    std::string featureType_ = "enhancement";
    std::string priority_ = "medium";
    std::shared_ptr<FeatureRequest> request_;
    platform::ProviderSubscription subscription_;
    platform::ChoiceChips* importanceChips_ = nullptr;
    InputField* goal_ = nullptr;
    InputField* workaround_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* submit_ = nullptr;
    Gtk::Label* submitLabel_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace

std::optional<std::string> FeatureRequestDialog::checkGoal(const std::string& goal) {
    if (goal.empty()) return std::string("Please describe your goal");
    if (g_utf8_strlen(goal.c_str(), -1) < 10) return std::string("Please provide more details (at least 10 characters)");
    return std::nullopt;
}

Future<void> openFeatureRequestDialog(Gtk::Widget& context, platform::ProviderContainer* container) {
    if (!container) {
        platform::Router* router = platform::routerOf(context);
        container = router ? router->container() : nullptr;
    }
    if (!container) return platform::makeReadyFuture();
    platform::WidgetWatch watch(context);
    platform::DialogBuilder<bool> build = [container, watch](std::shared_ptr<platform::DialogHandle<bool>> handle) {
        return Gtk::make_managed<FeatureRequestDialogView>(*container, handle, watch);
    };
    auto showing = platform::showDialog<bool>(context, build, platform::DialogOptions{"Request a Feature"});
    return std::move(showing).then([](const std::optional<bool>&) {});
}

}  // namespace quorvane
