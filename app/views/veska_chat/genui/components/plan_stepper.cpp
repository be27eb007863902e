#include "app/views/veska_chat/genui/components/plan_stepper.h"

#include <gtkmm/spinner.h>

#include <regex>
#include <set>

#include "app/models/ai/veska_tool_copy.h"
#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

std::string stepperTrimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string stepperText(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? stepperTrimmed(it->get<std::string>()) : std::string();
}

std::optional<std::string> stepperClean(const Json& object, const char* key) {
    std::string t = stepperText(object, key);
    if (t.empty()) return std::nullopt;
    return t;
}

struct StepLook {
    const char* icon;
    const char* words;
    const char* tone;  // primary, success, error, muted
};

StepLook stepLookOf(const std::string& state) {
    if (state == "awaiting_confirm") return {"touch_app", "waiting for you", "primary"};
    if (state == "running") return {"sync", "in progress", "primary"};
    if (state == "done") return {"check_circle", "done", "success"};
    if (state == "failed") return {"error_outline", "did not work", "error"};
    if (state == "skipped") return {"remove_circle_outline", "not run", "muted"};
    return {"radio_button_unchecked", "not started yet", "muted"};
}

Gtk::Button* stepperButton(const std::string& label, const char* icon, const std::string& name, bool filled, bool busy) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name(name);
    b->set_size_request(48, 48);
    if (filled) {
        b->get_style_context()->add_class("suggested-action");
    } else {
        b->set_relief(Gtk::RELIEF_NONE);
    }
    auto* inside = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    std::string text = label;
    if (busy && filled) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(16, 16);
        spinner->start();
        inside->pack_start(*spinner, Gtk::PACK_SHRINK);
        text = "Working…";
    } else {
        auto* i = Gtk::make_managed<MIcon>(icon, 18);
        a11y::exclude(*i);
        inside->pack_start(*i, Gtk::PACK_SHRINK);
    }
    inside->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    b->add(*inside);
    a11y::setName(*b, text);
    b->set_sensitive(!busy);
    return b;
}

}  // namespace

std::optional<VeskaPlanStep> VeskaPlanStep::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    VeskaPlanStep step;
    step.key = stepperText(value, "key");
    if (step.key.empty()) return std::nullopt;
    step.label = stepperText(value, "label");
    if (step.label.empty()) {
        const std::string tool = stepperText(value, "tool");
        step.label = tool.empty() ? step.key : VeskaToolCopy::humanizeToolName(tool);
    }
    static const std::set<std::string> known{"pending", "awaiting_confirm", "running", "done", "failed", "skipped"};
    if (auto it = value.find("state"); it != value.end() && it->is_string() && known.count(it->get<std::string>()))
        step.state = it->get<std::string>();
    step.detail = stepperClean(value, "detail");
    step.error = stepperClean(value, "error");
    return step;
}

bool looksLikeRawError(const std::string& text) {
    static const std::regex raw(
        R"(Exception|_?Error\b|StackTrace|#\d+\s|<asynchronous suspension>|at .*\.[A-Za-z0-9]+:\d+)");
    return std::regex_search(text, raw);
}

std::string planStepErrorText(const VeskaPlanStep& step) {
    if (!step.error || step.error->empty()) return "This step didn't go through.";
    if (looksLikeRawError(*step.error) || step.error->size() > 240)
        return "This step didn't go through. Nothing after it was run.";
    return *step.error;
}

VeskaPlanStepper::VeskaPlanStepper(Json data, Confirm onConfirm, Resume onResume, Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), onConfirm_(std::move(onConfirm)), onResume_(std::move(onResume)),
      options_(std::move(options)),
      state_(options_.state ? options_.state : std::make_shared<VeskaPlanStepperState>()) {
    installVeskaCardStyles();
    set_name("veska-plan-stepper");
    title_ = data.is_object() ? stepperText(data, "title") : std::string();
    if (title_.empty()) title_ = kDefaultTitle;
    mode_ = data.is_object() ? stepperText(data, "mode") : std::string();
    if (mode_ != "per_step_confirm" && mode_ != "batched_confirm") mode_ = "per_step_confirm";
    if (data.is_object())
        if (auto it = data.find("steps"); it != data.end() && it->is_array()) {
            std::set<std::string> seen;
            for (const auto& s : *it)
                if (auto step = VeskaPlanStep::fromJson(s); step && seen.insert(step->key).second)
                    steps_.push_back(std::move(*step));
        }
    state_->shown = [this] { rebuild(); };
    state_->shownBy = this;
    rebuild();
}

VeskaPlanStepper::~VeskaPlanStepper() {
    lifetime_.end();
    if (state_->shownBy == this) {
        state_->shown = nullptr;
        state_->shownBy = nullptr;
    }
}

void VeskaPlanStepper::rebuild() {
    for (Gtk::Widget* c : get_children()) platform::discardChild(*this, *c);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<MIcon>("checklist", 20);
    icon->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*icon);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    header->pack_start(*veskaCardLabel(title_, "veska-card-title", "veska-plan-stepper-title"), Gtk::PACK_EXPAND_WIDGET);
    pack_start(*header, Gtk::PACK_SHRINK);
    const VeskaPlanStep* awaiting = nullptr;
    bool hasFailure = false;
    std::size_t doneCount = 0;
    for (const auto& s : steps_) {
        if (!awaiting && s.state == "awaiting_confirm") awaiting = &s;
        hasFailure = hasFailure || s.state == "failed";
        if (s.isDone()) ++doneCount;
    }
    if (!steps_.empty()) {
        auto* progress = veskaCardLabel("Step " + std::to_string(std::min(doneCount, steps_.size())) + " of " +
                                            std::to_string(steps_.size()) + " done",
                                        "veska-muted veska-small", "veska-plan-stepper-progress");
        a11y::setLiveRegion(*progress, true);
        pack_start(*progress, Gtk::PACK_SHRINK);
    }
    for (const auto& s : steps_) {
        const bool confirmable = !options_.confirmableKey || *options_.confirmableKey == s.key;
        const bool showConfirm = mode_ == "per_step_confirm" && onConfirm_ && awaiting &&
                                 s.state == "awaiting_confirm" && confirmable;
        const bool showRetry = s.state == "failed" && onResume_;
        pack_start(*stepRow(s, showConfirm, showRetry), Gtk::PACK_SHRINK);
    }
    if (hasFailure) {
        auto* stalled = veskaCardLabel(
            "Veska stopped here. Everything before this step still happened, and nothing after it was run.",
            "veska-muted", "veska-plan-stepper-stalled");
        a11y::setLiveRegion(*stalled, true);
        pack_start(*stalled, Gtk::PACK_SHRINK);
    }
    if (state_->error) {
        auto* error = veskaCardLabel(*state_->error, "veska-error-text", "veska-plan-stepper-error");
        a11y::setLiveRegion(*error, true);
        pack_start(*error, Gtk::PACK_SHRINK);
    }
    if (mode_ == "batched_confirm" && onConfirm_ && awaiting) {
        pack_start(*veskaCardLabel("Confirm once and Veska runs the remaining steps.", "veska-muted",
                                   "veska-plan-stepper-batched-note"),
                   Gtk::PACK_SHRINK);
        auto* all = stepperButton("Confirm all steps", "check", "veska-plan-stepper-confirm-all", true, state_->busy);
        all->set_halign(Gtk::ALIGN_END);
        const VeskaPlanStep first = *awaiting;
        all->signal_clicked().connect([this, first] { confirm(first); });
        pack_start(*all, Gtk::PACK_SHRINK);
    }
    show_all();
}

Gtk::Widget* VeskaPlanStepper::stepRow(const VeskaPlanStep& step, bool showConfirm, bool showRetry) {
    const StepLook look = stepLookOf(step.state);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->set_name("veska-plan-step-" + step.key);
    auto* icon = Gtk::make_managed<MIcon>(look.icon, 18);
    icon->set_name("veska-plan-step-icon-" + step.key);
    icon->set_size_request(24, -1);
    icon->set_valign(Gtk::ALIGN_START);
    const std::string tone = look.tone;
    if (tone == "primary") icon->get_style_context()->add_class("veska-primary-icon");
    if (tone == "error") icon->get_style_context()->add_class("veska-error-text");
    if (tone == "muted") icon->get_style_context()->add_class("veska-muted");
    if (tone == "success") {
        // The theme's success colour, primary when it carries no tokens.
        veskaPaintWith(*icon, Color(0xFF3727BF), true);
    }
    a11y::exclude(*icon);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* label = veskaCardLabel(step.label, step.isSkipped() ? "veska-muted" : nullptr, "veska-plan-step-label-" + step.key);
    column->pack_start(*label, Gtk::PACK_SHRINK);
    if (step.detail) column->pack_start(*veskaCardLabel(*step.detail, "veska-muted veska-small"), Gtk::PACK_SHRINK);
    if (step.state == "failed")
        column->pack_start(*veskaCardLabel(planStepErrorText(step), "veska-error-text", "veska-plan-step-error-" + step.key),
                           Gtk::PACK_SHRINK);
    if (showRetry || showConfirm) {
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        if (showRetry) {
            auto* retry = stepperButton("Try again", "refresh", "veska-plan-step-retry-" + step.key, false, state_->busy);
            retry->signal_clicked().connect([this] { resume(); });
            buttons->pack_start(*retry, Gtk::PACK_SHRINK);
        }
        if (showConfirm) {
            auto* ok = stepperButton("Confirm this step", "check", "veska-plan-step-confirm-" + step.key, true, state_->busy);
            const VeskaPlanStep s = step;
            ok->signal_clicked().connect([this, s] { confirm(s); });
            buttons->pack_start(*ok, Gtk::PACK_SHRINK);
        }
        column->pack_start(*buttons, Gtk::PACK_SHRINK);
    }
    row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    a11y::setName(*row, step.label + ", " + look.words);
    return row;
}

void VeskaPlanStepper::confirm(const VeskaPlanStep& step) {
    if (state_->busy || !onConfirm_) return;
    const std::string key = step.key;
    auto call = onConfirm_;
    runHost([call, key] { return call(key); }).ignore();
}

void VeskaPlanStepper::resume() {
    if (state_->busy || !onResume_) return;
    runHost(onResume_).ignore();
}

platform::Future<void> VeskaPlanStepper::runHost(std::function<platform::Future<bool>()> call) {
    auto state = state_;
    state->busy = true;
    state->error.reset();
    rebuild();
    platform::Future<bool> pending;
    try {
        pending = call();
    } catch (...) {
        pending = platform::Future<bool>::failed(std::current_exception());
    }
    bool ok = false;
    try {
        ok = co_await std::move(pending);
    } catch (...) {
        ok = false;
    }
    state->busy = false;
    state->error = ok ? std::nullopt : std::optional<std::string>(kFailed);
    if (state->shown) state->shown();
}

}  // namespace quorvane
