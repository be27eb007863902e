#include "app/views/admin/widgets/admin_invite_space_picker.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "app/views/admin/providers/admin_spaces_list_provider.h"
#include "app/views/admin/widgets/invite_identity_rules.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/base/ascii.h"

namespace quorvane {
namespace {

const char* spaceIconOf(const AdminSpaceModel& space) { return space.isDentalSchool() ? "school" : "groups"; }

Gtk::Label* styledLabel(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->get_style_context()->add_class(styleClass);
    return label;
}

}  // namespace

AdminInviteSpacePicker::AdminInviteSpacePicker(platform::ProviderContainer& container, OnChanged onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), onChanged_(std::move(onChanged)) {
    pack_start(*styledLabel("Add them to a space (optional)", "admin-invite-picker-heading"), Gtk::PACK_SHRINK);
    pack_start(*styledLabel("Leave empty to invite them to Quorvane only. Pick a space and the invite carries the role "
                            "and pre-fill, exactly like inviting from the space itself.",
                            "admin-invite-picker-note"),
               Gtk::PACK_SHRINK);

    search_.set_placeholder_text("Search spaces by name");
    search_.set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    a11y::setKey(search_, "adminInvite.spaceSearch");
    a11y::setName(search_, "Search spaces by name");
    search_.signal_changed().connect([this] { refresh(); });
    search_.signal_focus_in_event().connect([this](GdkEventFocus*) {
        refresh();
        return false;
    });
    search_.signal_focus_out_event().connect([this](GdkEventFocus*) {
        refreshSoon();
        return false;
    });
    pack_start(search_, Gtk::PACK_SHRINK);

    loading_.get_style_context()->add_class("admin-invite-picker-loading");
    a11y::setName(loading_, "Loading spaces");
    failed_.set_text("Could not load spaces. The invite can still go out without one.");
    failed_.set_xalign(0);
    failed_.set_line_wrap(true);
    failed_.get_style_context()->add_class("admin-invite-picker-warning");
    none_.set_text("No spaces match that name.");
    none_.set_xalign(0);
    none_.get_style_context()->add_class("admin-invite-picker-note");
    list_.get_style_context()->add_class("admin-invite-picker-results");
    results_.pack_start(loading_, Gtk::PACK_SHRINK);
    results_.pack_start(failed_, Gtk::PACK_SHRINK);
    results_.pack_start(none_, Gtk::PACK_SHRINK);
    results_.pack_start(list_, Gtk::PACK_SHRINK);
    results_.set_no_show_all(true);
    pack_start(results_, Gtk::PACK_SHRINK);

    a11y::setKey(tile_, "adminInvite.spaceSelected");
    tile_.get_style_context()->add_class("admin-invite-picker-tile");
    tileIcon_ = Gtk::make_managed<MIcon>("groups", 20);
    tileIcon_->get_style_context()->add_class("admin-invite-picker-tile-icon");
    a11y::exclude(*tileIcon_);
    tile_.pack_start(*tileIcon_, Gtk::PACK_SHRINK);
    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    tileName_.set_xalign(0);
    tileName_.set_ellipsize(Pango::ELLIPSIZE_END);
    tileName_.get_style_context()->add_class("admin-invite-picker-tile-name");
    tileCount_.set_xalign(0);
    tileCount_.get_style_context()->add_class("admin-invite-picker-note");
    names->pack_start(tileName_, Gtk::PACK_SHRINK);
    names->pack_start(tileCount_, Gtk::PACK_SHRINK);
    tile_.pack_start(*names, Gtk::PACK_EXPAND_WIDGET);
    a11y::setKey(change_, "adminInvite.spaceClear");
    a11y::setName(change_, "Change space");
    change_.set_relief(Gtk::RELIEF_NONE);
    change_.set_valign(Gtk::ALIGN_CENTER);
    change_.signal_clicked().connect([this] {
        if (!enabled_) return;
        search_.set_text("");
        if (onChanged_) onChanged_(std::nullopt);
    });
    tile_.pack_end(change_, Gtk::PACK_SHRINK);
    pack_start(tile_, Gtk::PACK_SHRINK);
    show_all();
    tile_.set_no_show_all(true);
    refresh();
}

AdminInviteSpacePicker::~AdminInviteSpacePicker() {
    lifetime_.end();
    dropSpaces();
}

void AdminInviteSpacePicker::dropSpaces() {
    if (watch_) watch_->close();
    watch_.reset();
    spaces_.reset();
    shownIds_.clear();
}

void AdminInviteSpacePicker::update(const std::optional<AdminSpaceModel>& selected, bool enabled) {
    selected_ = selected;
    enabled_ = enabled;
    search_.set_sensitive(enabled);
    change_.set_sensitive(enabled);
    refresh();
}

void AdminInviteSpacePicker::refreshSoon() {
    auto alive = lifetime_.token();
    Glib::signal_idle().connect_once([this, alive] {
        if (alive) refresh();
    });
}

bool AdminInviteSpacePicker::focusWithin() const {
    // The window's focus widget, whether or not the window holds the
    // keyboard this moment: another window passing by hides nothing.
    if (search_.is_focus()) return true;
    for (const Gtk::Button* row : rows_)
        if (row->is_focus()) return true;
    return false;
}

void AdminInviteSpacePicker::refresh() {
    if (selected_) {
        search_.hide();
        results_.hide();
        dropSpaces();
        tileIcon_->setIcon(spaceIconOf(*selected_));
        tileName_.set_text(selected_->name);
        tileCount_.set_text(adminInviteSpaceMemberLine(selected_->memberCount));
        a11y::setName(tile_, selected_->name + ", " + adminInviteSpaceMemberLine(selected_->memberCount));
        tile_.show();
        return;
    }
    tile_.hide();
    search_.show();
    const bool showing = !platform::asciiTrim(search_.get_text().raw()).empty() || focusWithin();
    if (!showing) {
        results_.hide();
        // Nothing draws the list: let it go, so it loads afresh next time.
        dropSpaces();
        return;
    }
    if (!watch_) {
        watch_ = platform::listen(
            container_, adminSpacesListProvider,
            [this](const auto*, const auto& next) {
                spaces_ = next;
                showResults();
            },
            true);
    }
    showResults();
}

void AdminInviteSpacePicker::showResults() {
    results_.show();
    const bool loaded = spaces_ && spaces_->hasValue();
    const bool failed = spaces_ && !loaded && spaces_->hasError();
    loading_.set_visible(!loaded && !failed);
    failed_.set_visible(failed);
    std::vector<AdminSpaceModel> matches;
    if (loaded) matches = adminInviteSpaceMatches(*spaces_->valueOrNull(), search_.get_text());
    none_.set_visible(loaded && matches.empty());
    std::vector<std::string> ids;
    for (const AdminSpaceModel& space : matches) ids.push_back(space.id);
    // The same matches keep their rows, and the one that holds the keyboard.
    if (ids == shownIds_ && rows_.size() == ids.size()) {
        list_.set_visible(!rows_.empty());
        return;
    }
    shownIds_ = ids;
    for (Gtk::Button* row : rows_) list_.remove(*row);
    rows_.clear();
    for (const AdminSpaceModel& space : matches) {
        auto* row = Gtk::make_managed<Gtk::Button>();
        row->set_relief(Gtk::RELIEF_NONE);
        row->set_focus_on_click(false);
        row->get_style_context()->add_class("admin-invite-picker-row");
        a11y::setKey(*row, "adminInvite.spaceOption." + space.id);
        const std::string count = adminInviteSpaceMemberLine(space.memberCount);
        a11y::setName(*row, space.name + ", " + count);
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* icon = Gtk::make_managed<MIcon>(spaceIconOf(space), 20);
        a11y::exclude(*icon);
        line->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* name = Gtk::make_managed<Gtk::Label>(space.name);
        name->set_xalign(0);
        name->set_ellipsize(Pango::ELLIPSIZE_END);
        texts->pack_start(*name, Gtk::PACK_SHRINK);
        texts->pack_start(*styledLabel(count, "admin-invite-picker-note"), Gtk::PACK_SHRINK);
        line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        row->add(*line);
        row->signal_clicked().connect([this, space] { choose(space); });
        row->signal_focus_out_event().connect([this](GdkEventFocus*) {
            refreshSoon();
            return false;
        });
        list_.pack_start(*row, Gtk::PACK_SHRINK);
        rows_.push_back(row);
    }
    list_.set_visible(!rows_.empty());
    list_.show_all();
    list_.set_visible(!rows_.empty());
}

void AdminInviteSpacePicker::choose(const AdminSpaceModel& space) {
    if (!enabled_) return;
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
    if (onChanged_) onChanged_(space);
}

}  // namespace quorvane
