#include "app/widgets/profile/shared/handle_settings_field.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <stdexcept>

#include "app/api/endpoints.h"
#include "app/utils/handle_validation.h"
#include "app/widgets/profile/shared/profile_picker_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_overlays.h"

namespace quorvane {

namespace {

Gtk::Label* memberHandleLine(HandleFieldLine line, const std::string& text) {
    switch (line) {
        case HandleFieldLine::caption: return profilePickerLine(text, "profile-picker-heading");
        case HandleFieldLine::counter: return profilePickerLine("", "profile-picker-muted");
        case HandleFieldLine::error:
        case HandleFieldLine::hint: break;
    }
    auto* l = profilePickerLine("", line == HandleFieldLine::error ? "profile-picker-error" : "profile-picker-muted");
    l->set_lines(2);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    return l;
}

// Each keeps the repository until its answer is in, whatever happens to the field.
platform::Future<HandleAvailability> askMemberHandle(std::shared_ptr<HandleRepository> repository, std::string handle,
                                                     std::string userId) {
    auto asking = repository->checkAvailability(std::move(handle), std::string(), std::move(userId));
    auto answer = co_await std::move(asking);
    co_return answer;
}

platform::Future<std::optional<std::string>> storeMemberHandle(std::shared_ptr<HandleRepository> repository,
                                                               std::string handle, std::string userId) {
    auto pending = repository->updateHandle(std::move(handle), std::move(userId));
    std::optional<std::string> stored = co_await std::move(pending);
    co_return stored;
}

}  // namespace

HandleSettingsField::HandleSettingsField(RepositorySource repository, Inputs inputs)
    : HandleField(memberHandleOptions(this)), repository_(std::move(repository)), inputs_(std::move(inputs)) {
    show_all();
    seed();
}

HandleFieldOptions HandleSettingsField::memberHandleOptions(HandleSettingsField* self) {
    ensureProfilePickerStyles();
    HandleFieldOptions o;
    o.fieldName = "handle_settings_field";
    o.entryName = "handle_settings_input";
    o.errorName = "handle_settings_error";
    o.hintName = "handle_settings_hint";
    o.saveName = "handle_settings_save";
    o.accessibleIds = true;
    o.caption = "Handle";
    o.check = [self](const std::string& v) -> std::optional<platform::Future<HandleAvailability>> {
        std::shared_ptr<HandleRepository> repository = self->repository_();
        if (!repository) return std::nullopt;
        return askMemberHandle(std::move(repository), v, self->inputs_.userId);
    };
    o.save = [self](std::optional<std::string> handle) {
        std::shared_ptr<HandleRepository> repository = self->repository_();
        if (!repository) throw std::runtime_error("no handle repository");
        return storeMemberHandle(std::move(repository), handle.value_or(""), self->inputs_.userId);
    };
    o.afterSave = [self](std::optional<std::string> stored) -> platform::Future<void> {
        if (!self->inputs_.onSaved) return platform::makeReadyFuture();
        return self->inputs_.onSaved(stored.value_or(""));
    };
    o.afterSaveFailureIsError = true;
    o.saved = [](HandleField& field, const std::optional<std::string>& stored) {
        showMToast(field, "Your handle is now @" + stored.value_or(""), MToastTone::success);
    };
    o.hint = [self](const HandleField&) { return self->supportingText(); };
    o.savedReadsAsMine = true;
    o.saveOnEnter = true;
    o.counter = true;
    o.lockedWhileSaving = false;
    o.errorIsLiveRegion = true;
    o.makeLine = memberHandleLine;
    o.styleSave = [](Gtk::Button& button) { button.get_style_context()->add_class("suggested-action"); };
    o.availableMarkClass = "profile-picker-check";
    return o;
}

void HandleSettingsField::seed() {
    setEnabled(inputs_.handleKnown);
    if (!inputs_.handleKnown) {
        showText("");
        refresh();
        return;
    }
    setSaved(inputs_.currentHandle);
    std::string text = inputs_.currentHandle.value_or("");
    if (text.empty()) text = HandleValidation::suggestFrom(inputs_.firstName, inputs_.lastName).value_or("");
    showText(text);
    // A suggestion is checked at once.
    if (!text.empty() && text != inputs_.currentHandle.value_or("")) scheduleCheck(true);
    refresh();
}

void HandleSettingsField::setInputs(Inputs inputs) {
    const bool becameKnown = !inputs_.handleKnown && inputs.handleKnown;
    inputs_.onSaved = std::move(inputs.onSaved);
    if (!becameKnown) return;
    inputs_ = std::move(inputs);
    forgetSaveError();
    forgetAnswer();
    seed();
}

std::optional<std::string> HandleSettingsField::supportingText() const {
    if (!inputs_.handleKnown) return std::string("Your handle will appear here once your profile finishes loading.");
    if (errorText()) return std::nullopt;
    if (checking()) return std::string("Checking availability…");
    const std::string v = value();
    if (availability() == HandleAvailability::available) return "@" + v + " is available.";
    if (v.empty()) return "Your handle is the link you share: " + Endpoints::publicProfileLink("you");
    return Endpoints::publicProfileLink(v);
}

}  // namespace quorvane
