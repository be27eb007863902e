#pragma once
// A plan's steps with their states and the controls to confirm the waiting
// step (or, batched, all remaining ones) and to try a failed one again. It
// calls what its host hands it; the host talks to the server.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace quorvane {

struct VeskaPlanStep {
    std::string key;
    std::string label;
    std::string state = "pending";
    std::optional<std::string> detail;
    std::optional<std::string> error;

    static std::optional<VeskaPlanStep> fromJson(const nlohmann::ordered_json& value);
    bool isDone() const { return state == "done"; }
    bool isSkipped() const { return state == "skipped"; }
};

// What a failed step's row says: the server's reason, unless it is missing
// or reads like a raw technical error.
std::string planStepErrorText(const VeskaPlanStep& step);
bool looksLikeRawError(const std::string& text);

// Busy and the last error, kept by the host for one version of a plan.
struct VeskaPlanStepperState {
    bool busy = false;
    std::optional<std::string> error;
    std::function<void()> shown;
    const void* shownBy = nullptr;
};

class VeskaPlanStepper : public Gtk::Box {
public:
    using Confirm = std::function<platform::Future<bool>(std::string stepKey)>;
    using Resume = std::function<platform::Future<bool>()>;
    struct Options {
        // The one step whose confirmation the host holds (the plan's prompt);
        // in per-step mode only that step offers "Confirm this step". None:
        // any waiting step does.
        std::optional<std::string> confirmableKey;
        std::shared_ptr<VeskaPlanStepperState> state;
    };

    static constexpr const char* kDefaultTitle = "Veska is working through a few steps";
    static constexpr const char* kFailed = "That didn't go through. Check your connection and try again.";

    VeskaPlanStepper(nlohmann::ordered_json data, Confirm onConfirm, Resume onResume, Options options = {});
    ~VeskaPlanStepper() override;

    const std::string& title() const { return title_; }
    const std::string& mode() const { return mode_; }
    const std::vector<VeskaPlanStep>& steps() const { return steps_; }
    bool busy() const { return state_->busy; }
    const std::optional<std::string>& error() const { return state_->error; }
    void confirm(const VeskaPlanStep& step);
    void resume();

private:
    void rebuild();
    Gtk::Widget* stepRow(const VeskaPlanStep& step, bool showConfirm, bool showRetry);
    platform::Future<void> runHost(std::function<platform::Future<bool>()> call);

    Confirm onConfirm_;
    Resume onResume_;
    Options options_;
    std::shared_ptr<VeskaPlanStepperState> state_;
    std::string title_;
    std::string mode_;
    std::vector<VeskaPlanStep> steps_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
