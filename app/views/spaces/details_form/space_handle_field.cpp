#include "app/views/spaces/details_form/space_handle_field.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/api/endpoints.h"
#include "app/views/spaces/share/space_feedback.h"

namespace quorvane {

namespace {

Gtk::Label* spaceHandleLine(HandleFieldLine line, const std::string& text) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    if (line == HandleFieldLine::caption) return l;
    l->set_line_wrap(true);
    l->set_lines(2);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->get_style_context()->add_class(line == HandleFieldLine::error ? "error" : "dim-label");
    return l;
}

// Each keeps the repository until its answer is in, whatever happens to the field.
platform::Future<HandleAvailability> askSpaceHandle(std::shared_ptr<HandleRepository> repository, std::string handle,
                                                    std::string spaceId) {
    auto asking = repository->checkAvailability(std::move(handle), std::move(spaceId));
    auto answer = co_await std::move(asking);
    co_return answer;
}

platform::Future<std::optional<std::string>> storeSpaceHandle(std::shared_ptr<HandleRepository> repository,
                                                              std::optional<std::string> handle, std::string spaceId) {
    auto pending = repository->updateSpaceHandle(std::move(handle), std::move(spaceId));
    auto stored = co_await std::move(pending);
    co_return stored;
}

}  // namespace

SpaceHandleField::SpaceHandleField(std::shared_ptr<HandleRepository> repository, SpaceModel space, AfterSave afterSave)
    : HandleField(spaceHandleOptions(this, std::move(afterSave))), repository_(std::move(repository)), space_(std::move(space)) {
    setSaved(space_.handle);
    showText(space_.handle.value_or(""));
    refresh();
    show_all();
}

HandleFieldOptions SpaceHandleField::spaceHandleOptions(SpaceHandleField* self, AfterSave afterSave) {
    HandleFieldOptions o;
    o.fieldName = "space_handle_field";
    o.entryName = "space_handle_input";
    o.errorName = "space_handle_error";
    o.hintName = "space_handle_hint";
    o.saveName = "space_handle_save";
    o.removeName = "space_handle_remove";
    o.caption = "Space handle";
    o.check = [self](const std::string& v) -> std::optional<platform::Future<HandleAvailability>> {
        return askSpaceHandle(self->repository_, v, self->space_.id);
    };
    o.save = [self](std::optional<std::string> handle) {
        return storeSpaceHandle(self->repository_, std::move(handle), self->space_.id);
    };
    o.afterSave = std::move(afterSave);
    o.saved = [](HandleField& field, const std::optional<std::string>& stored) {
        showSpaceSnackbar(field, stored ? "This space is now @" + *stored : "Handle removed. The space link still works.");
    };
    o.hint = [self](const HandleField&) -> std::optional<std::string> {
        if (self->errorText()) return std::nullopt;
        return self->hintText();
    };
    o.mineSentence = " is reserved for this space. You can claim it.";
    o.removal = HandleFieldOptions::Removal{
        "Remove handle",
        "Links to this handle will stop working, and someone else could claim it. The space link without a handle "
        "keeps working."};
    o.makeLine = spaceHandleLine;
    o.styleSave = [](Gtk::Button& button) { styleSpaceButton(button, "filled"); };
    return o;
}

void SpaceHandleField::setSpace(SpaceModel space) {
    const bool unedited = value() == savedHandle().value_or("");
    space_ = std::move(space);
    if (unedited && space_.handle != savedHandle()) {
        setSaved(space_.handle);
        showText(space_.handle.value_or(""));
        forgetAnswer();
    }
    refresh();
}

std::string SpaceHandleField::hintText() const {
    const std::string v = value();
    if (checking()) return "Checking availability…";
    if (availability() == HandleAvailability::available) return "@" + v + " is available.";
    if (availability() == HandleAvailability::mine) return "@" + v + " is reserved for this space. You can claim it.";
    if (v.empty()) return "A short link for this space: " + Endpoints::publicProfileLink("yourspace");
    return Endpoints::publicProfileLink(v);
}

}  // namespace quorvane
