#include "app/views/profile_photo/profile_photo_dev_page.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <unistd.h>

#include "app/utils/temporary_files.h"
#include "app/views/profile_photo/profile_photo_editing.h"

namespace quorvane {

// What the page keeps, as a form would: the picked file of each picker.
struct ProfilePhotoDevPage::State {
    Gtk::Box* cropSlot = nullptr;
    Gtk::Box* ownSlot = nullptr;
    std::optional<PickedFile> cropped;
    std::optional<PickedFile> own;
    std::function<void()> rebuild;

    // A crop of ours is removed once the page no longer holds it.
    static void release(std::optional<PickedFile>& held) {
        if (held && held->path.rfind(temporaryDirectory() + "/", 0) == 0) ::unlink(held->path.c_str());
        held.reset();
    }
    void take(std::optional<PickedFile>& slot, std::optional<PickedFile> next) {
        if (slot && next && slot->path == next->path) return;
        release(slot);
        slot = std::move(next);
    }
};

namespace {

Gtk::Label* devSectionTitle(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->get_style_context()->add_class("text-title-small");
    label->get_style_context()->add_class("dim-label");
    return label;
}

void replaceIn(Gtk::Box& slot, Gtk::Widget& widget) {
    for (Gtk::Widget* child : slot.get_children()) {
        slot.remove(*child);
        delete child;
    }
    widget.set_halign(Gtk::ALIGN_START);
    slot.pack_start(widget, Gtk::PACK_SHRINK);
    widget.show();
}

}  // namespace

ProfilePhotoDevPage::ProfilePhotoDevPage() : state_(std::make_shared<State>()) {
    set_name("profile-photo-dev-page");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 24);
    column->set_border_width(24);
    column->pack_start(*devSectionTitle("Profile photo, cropped"), Gtk::PACK_SHRINK);
    state_->cropSlot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->pack_start(*state_->cropSlot, Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    column->pack_start(*devSectionTitle("Your profile photo"), Gtk::PACK_SHRINK);
    state_->ownSlot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->pack_start(*state_->ownSlot, Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<ImportGooglePhotoButton>(), Gtk::PACK_SHRINK);

    std::weak_ptr<State> weak = state_;
    state_->rebuild = [weak] {
        auto state = weak.lock();
        if (!state) return;
        ProfileImageEditParams params;
        params.imageFile = state->cropped;
        params.radius = 52;
        params.showDelete = state->cropped.has_value();
        params.onDelete = [weak] {
            if (auto s = weak.lock()) {
                State::release(s->cropped);
                s->rebuild();
            }
        };
        params.cropper = cropProfilePhoto;
        params.onImagePicked = [weak](std::optional<PickedFile> file) {
            if (auto s = weak.lock()) {
                s->take(s->cropped, std::move(file));
                s->rebuild();
            }
        };
        auto* picker = Gtk::make_managed<ProfileImageEditView>(std::move(params));
        picker->set_name("profile-photo-dev-cropped");
        replaceIn(*state->cropSlot, *picker);
        auto* own = Gtk::make_managed<OwnProfilePhotoEditView>(std::nullopt, state->own,
                                                               [weak](std::optional<PickedFile> file) {
                                                                   if (auto s = weak.lock()) {
                                                                       s->take(s->own, std::move(file));
                                                                       s->rebuild();
                                                                   }
                                                               });
        replaceIn(*state->ownSlot, *own);
    };
    state_->rebuild();
    add(*column);
    show_all();
}

ProfilePhotoDevPage::~ProfilePhotoDevPage() {
    State::release(state_->cropped);
    State::release(state_->own);
}

}  // namespace quorvane
