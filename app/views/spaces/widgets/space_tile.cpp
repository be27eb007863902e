#include "app/views/spaces/widgets/space_tile.h"

#include <gtkmm/label.h>

#include <utility>

#include "app/providers/user/current_uid_provider.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/spaces/widgets/space_tree_rows.h"
#include "app/views/spaces/widgets/spaces_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

std::string spaceTilePill(const SpaceModel& space, const std::string& memberId) {
    if (spaceViewerOwns(space, memberId)) return space.ownerOrganizationId ? "Admin" : "Owner";
    if (spaceViewerBelongs(space, memberId)) return "Member";
    return "Join";
}

SpaceTile::SpaceTile(SpaceModel space) : MTappable("SpaceTile"), space_(std::move(space)) {
    ensureSpacesStyles();
    set_name(space_.id);
    get_style_context()->add_class("spaces-row");
    setCornerRadius(12);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    line->pack_start(*makeSpaceLogo(space_, 20), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    texts->set_valign(Gtk::ALIGN_CENTER);
    for (const auto& [text, cls] : {std::pair{space_.name, "spaces-row-title"}, std::pair{space_.description, "spaces-muted"}}) {
        auto* label = Gtk::make_managed<Gtk::Label>(text);
        label->set_xalign(0);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_lines(1);
        label->get_style_context()->add_class(cls);
        texts->pack_start(*label, Gtk::PACK_SHRINK);
    }
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    pill_ = Gtk::make_managed<Gtk::Label>();
    pill_->set_name("space-tile-pill");
    pill_->set_valign(Gtk::ALIGN_CENTER);
    pill_->get_style_context()->add_class("spaces-badge");
    line->pack_start(*pill_, Gtk::PACK_SHRINK);
    auto* arrow = Gtk::make_managed<MIcon>("chevron_right", 20);
    arrow->get_style_context()->add_class("spaces-primary");
    line->pack_start(*arrow, Gtk::PACK_SHRINK);
    add(*line);
    a11y::setRole(*this, ATK_ROLE_PUSH_BUTTON);
    setMember("");
    const std::string id = space_.id;
    setOnTap([this, id] { openSpaceDetail(*this, id); });
    show_all();
    whenInSpacesScope(*this, [this](platform::ProviderContainer& c) {
        platform::ProviderBinding::watch(*this, c, currentUIDAsyncProvider, [this](const platform::AsyncValue<std::string>& uid) {
            setMember(uid.valueOrNull() ? *uid.valueOrNull() : std::string());
        });
    });
}

std::string SpaceTile::pill() const { return spaceTilePill(space_, memberId_); }

void SpaceTile::setMember(const std::string& memberId) {
    memberId_ = memberId;
    const std::string text = pill();
    pill_->set_text(text);
    auto style = pill_->get_style_context();
    for (const char* c : {"owner", "member", "outlined"}) style->remove_class(c);
    style->add_class(text == "Join" ? "outlined" : text == "Member" ? "member" : "owner");
    a11y::setName(*this, space_.name + ", " + text);
}

}  // namespace quorvane
