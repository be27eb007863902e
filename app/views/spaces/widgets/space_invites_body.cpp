#include "app/views/spaces/widgets/space_invites_body.h"

#include <gdkmm/general.h>
#include <glibmm/main.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <cstdlib>

#include "app/repositories/invite/invite_providers.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/spaces/widgets/invite_list_rules.h"
#include "app/views/spaces/widgets/spaces_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

const platform::Provider<TextInviteButtonSlot> textInviteButtonProvider("textInviteButtonProvider",
                                                                        [](platform::Ref) { return TextInviteButtonSlot{}; });

namespace {

const char* const kInvitesCss =
    // Room on the left for the drawn icon: 8 px, the 14 px icon, 4 px.
    ".invite-chip { border-radius: 999px; padding: 2px 8px 2px 26px; font-size: 11px; font-weight: 600; }\n"
    ".invite-role { padding-left: 20px; }\n"
    ".invite-chip.success { color: @app_success; background-color: @app_success_container; }\n"
    ".invite-chip.danger { color: @app_danger; background-color: @app_danger_container; }\n"
    ".invite-chip.warning { color: @app_warning; background-color: @app_warning_container; }\n"
    ".invite-chip.info { color: @app_info; background-color: @app_info_container; }\n"
    ".invite-chip.neutral { color: @on_surface_variant; background-color: @surface_container_highest; }\n"
    ".invite-table-head { font-weight: 700; color: @on_surface_variant; }\n"
    ".invite-table-row { border-bottom: 1px solid @outline_variant; padding: 6px 0; }\n"
    // The fixed column stands apart from the table scrolled under it.
    ".invite-actions-column { border-left: 1px solid @outline_variant; padding-left: 12px; margin-left: 12px; }\n"
    ".invite-card { border: 1px solid @outline_variant; border-radius: 12px; padding: 12px; }\n"
    ".invite-card-address { font-weight: 600; }\n"
    ".invite-pill { border-radius: 999px; padding: 2px 8px 2px 25px; background-color: @surface_container_highest; "
    "color: @on_surface_variant; font-size: 11px; }\n"
    ".invite-message { background-color: alpha(@primary, 0.06); border-left: 3px solid @primary; padding: 6px 10px; }\n"
    ".invite-message label { font-style: italic; }\n"
    ".invite-cancel { color: @error; }\n"
    ".invites-error-icon { color: @error; }\n";

void ensureInviteStyles() {
    static bool done = false;
    if (done) return;
    ensureSpacesStyles();
    done = platform::addStylesAboveTheme(kInvitesCss);
}

platform::DateTime inviteNow() { return platform::Clock::system().now(); }

void invitesClear(Gtk::Container& box) {
    for (Gtk::Widget* child : box.get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
}

void inviteSnackbar(Gtk::Widget& near, const std::string& text, const std::string& role = {}) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(near);
    if (!host) host = platform::SnackbarHost::root();
    if (!host) return;
    platform::SnackbarOptions options;
    options.message = text;
    options.colorRole = role;
    host->showSnackbar(std::move(options));
}

// A card's pills are read, not used: Tab passes them by, where a flow box
// would take it and keep it.
class InvitePills : public Gtk::FlowBox {
protected:
    bool on_focus(Gtk::DirectionType) override { return false; }
};

std::string inviteRoleIcon(const std::string& role) { return role == "admin" ? "admin_panel_settings_outlined" : "person_outline"; }

Gtk::Label* inviteCell(const std::string& text, int width) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_halign(Gtk::ALIGN_START);
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    if (width > 0) l->set_size_request(width, -1);
    return l;
}

}  // namespace

InviteIconLabel::InviteIconLabel(const std::string& text, const std::string& icon, double size)
    : Gtk::Label(text), glyph_(icon, size) {
    set_xalign(0);
}

void InviteGlyph::draw(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr, double right, double cy) {
    if (!layout_) {
        const auto [family, glyph] = MIcon::fontAndGlyph(icon_);
        layout_ = widget.create_pango_layout(glyph);
        Pango::FontDescription font;
        font.set_family(family);
        font.set_absolute_size(size_ * PANGO_SCALE);
        layout_->set_font_description(font);
        layout_->get_pixel_size(width_, height_);
    }
    auto style = widget.get_style_context();
    Gdk::Cairo::set_source_rgba(cr, style->get_color(style->get_state()));
    cr->move_to(right < 0 ? (widget.get_allocated_width() - width_) / 2.0 : right - width_, cy - height_ / 2.0);
    layout_->show_in_cairo_context(cr);
}

namespace {

constexpr double kInviteActionIcon = 18;

}  // namespace

bool InviteIconLabel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const bool done = Gtk::Label::on_draw(cr);
    auto style = get_style_context();
    const Gtk::StateFlags state = style->get_state();
    const double textLeft = style->get_border(state).get_left() + style->get_padding(state).get_left();
    // Ends 4 px before the text, centred on the line.
    glyph_.draw(*this, cr, textLeft - 4, get_allocated_height() / 2.0);
    return done;
}

void InviteIconLabel::on_style_updated() {
    Gtk::Label::on_style_updated();
    glyph_.forget();
}

void InviteIconLabel::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
    Gtk::Label::on_screen_changed(previous);
    glyph_.forget();
}

InviteStatusChip::InviteStatusChip(const InviteModel& invite) : InviteStatusChip(inviteChipLook(invite, inviteNow())) {}

InviteStatusChip::InviteStatusChip(const InviteChipLook& look) : InviteIconLabel(look.label, look.icon, 14), label_(look.label) {
    ensureInviteStyles();
    get_style_context()->add_class("invite-chip");
    get_style_context()->add_class(look.tone);
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(*this, "Status: " + look.label);
}

// ---------------------------------------------------------------------------

InviteActionButton::InviteActionButton(platform::ProviderContainer& container, Kind kind, InviteModel invite,
                                       std::string spaceId, bool compact, Notice notice)
    : container_(container),
      kind_(kind),
      invite_(std::move(invite)),
      spaceId_(std::move(spaceId)),
      compact_(compact),
      notice_(std::move(notice)),
      glyph_(kind == Kind::resend ? "refresh" : "close", kInviteActionIcon) {
    ensureInviteStyles();
    set_relief(Gtk::RELIEF_NONE);
    if (kind_ == Kind::cancel) get_style_context()->add_class("invite-cancel");
    showLook();
}

InviteActionButton::~InviteActionButton() { lifetime_.end(); }

void InviteActionButton::showLook() {
    if (Gtk::Widget* old = get_child()) gtk_widget_destroy(GTK_WIDGET(old->gobj()));
    const bool resend = kind_ == Kind::resend;
    const std::string idle = resend ? "Resend" : "Cancel";
    const std::string busyText = resend ? "Resending\u2026" : "Cancelling\u2026";
    const std::string tooltip = resend ? "Resend" : "Cancel invite";
    set_tooltip_text(busy_ ? busyText : tooltip);
    a11y::setName(*this, busy_ ? busyText : (compact_ ? tooltip : idle));
    set_sensitive(!busy_);
    // Compact and idle: drawn by on_draw.
    if (compact_ && !busy_) {
        queue_resize();
        return;
    }
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    if (busy_) {
        auto* spin = Gtk::make_managed<Gtk::Spinner>();
        spin->set_size_request(14, 14);
        spin->start();
        row->pack_start(*spin, Gtk::PACK_SHRINK);
    } else {
        row->pack_start(*Gtk::make_managed<MIcon>(resend ? "refresh" : "close", 18), Gtk::PACK_SHRINK);
    }
    if (!compact_) row->pack_start(*Gtk::make_managed<Gtk::Label>(busy_ ? busyText : idle), Gtk::PACK_SHRINK);
    add(*row);
    row->show_all();
}

bool InviteActionButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const bool done = Gtk::Button::on_draw(cr);
    if (!get_child()) glyph_.draw(*this, cr, -1, get_allocated_height() / 2.0);
    return done;
}

void InviteActionButton::on_style_updated() {
    Gtk::Button::on_style_updated();
    glyph_.forget();
}

void InviteActionButton::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
    Gtk::Button::on_screen_changed(previous);
    glyph_.forget();
}

// Without a child, room for the icon inside the button's padding and border.
void InviteActionButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Button::get_preferred_width_vfunc(minimum, natural);
    if (get_child()) return;
    auto style = get_style_context();
    const Gtk::Border pad = style->get_padding(style->get_state()), border = style->get_border(style->get_state());
    const int need = int(kInviteActionIcon) + pad.get_left() + pad.get_right() + border.get_left() + border.get_right();
    minimum = std::max(minimum, need);
    natural = std::max(natural, need);
}

void InviteActionButton::get_preferred_height_vfunc(int& minimum, int& natural) const {
    Gtk::Button::get_preferred_height_vfunc(minimum, natural);
    if (get_child()) return;
    auto style = get_style_context();
    const Gtk::Border pad = style->get_padding(style->get_state()), border = style->get_border(style->get_state());
    const int need = int(kInviteActionIcon) + pad.get_top() + pad.get_bottom() + border.get_top() + border.get_bottom();
    minimum = std::max(minimum, need);
    natural = std::max(natural, need);
}

void InviteActionButton::on_clicked() { press().ignore(); }

platform::Future<void> InviteActionButton::press() {
    if (busy_ || invite_.id.value_or("").empty()) return platform::makeReadyFuture();
    return kind_ == Kind::resend ? resend() : cancel();
}

platform::Future<void> InviteActionButton::resend() {
    auto alive = lifetime_.token();
    busy_ = true;
    showLook();
    platform::ProviderContainer* c = &container_;
    const std::string address = invite_.email && !invite_.email->empty() ? *invite_.email : "this address";
    ResendInviteAction action(*c);
    auto sending = action.resend(*invite_.id, spaceId_);
    Notice notice = notice_;
    const ResendOutcome outcome = co_await std::move(sending);
    // A success reloads the list, which may have drawn this button anew.
    if (alive) {
        busy_ = false;
        showLook();
    }
    if (!notice) co_return;
    if (outcome.success && outcome.emailSent) notice("Invite resent to " + address + ".", "");
    else if (outcome.success) notice("Invite renewed, but email delivery failed. Try again later.", "warning");
    else notice("Failed to resend invite.", "danger");
}

platform::Future<void> InviteActionButton::cancel() {
    auto alive = lifetime_.token();
    const bool hasAddress = invite_.email && !invite_.email->empty();
    CDialog ask;
    ask.title = "Cancel this invite?";
    ask.content = (hasAddress ? *invite_.email : std::string("This person")) + " will no longer be able to join with this link.";
    ask.type = DialogType::deleteConfirmation;
    ask.cancelLabel = "Keep invite";
    ask.confirmLabel = "Cancel invite";
    ask.closesWithContext = true;
    auto asking = ask.show(*this);
    const bool yes = co_await std::move(asking);
    if (!yes || !alive) co_return;
    busy_ = true;
    showLook();
    platform::ProviderContainer* c = &container_;
    CancelInviteAction action(*c);
    auto cancelling = action.cancel(*invite_.id, spaceId_);
    Notice notice = notice_;
    const std::string address = hasAddress ? *invite_.email : std::string("this address");
    const bool cancelled = co_await std::move(cancelling);
    if (alive) {
        busy_ = false;
        showLook();
    }
    if (!notice) co_return;
    if (cancelled) notice("Invite to " + address + " cancelled.", "");
    else notice("Could not cancel invite", "danger");
}

// ---------------------------------------------------------------------------

SpaceInvitesBody::SpaceInvitesBody(platform::ProviderContainer& container, std::string spaceId, std::string spaceName,
                                   bool showResolved)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      container_(container),
      spaceId_(std::move(spaceId)),
      spaceName_(std::move(spaceName)),
      showResolved_(showResolved) {
    ensureInviteStyles();
    set_name("space-invites-body");
    platform::ProviderBinding::watch(*this, container_, spaceInvitesByEndpointProvider(spaceId_),
                                     [this](const platform::AsyncValue<std::vector<InviteModel>>&) { render(); });
}

SpaceInvitesBody::~SpaceInvitesBody() {
    lifetime_.end();
    pageMoved_.disconnect();
    pageChanged_.disconnect();
}

void SpaceInvitesBody::setShowResolved(bool show) {
    if (show == showResolved_) return;
    showResolved_ = show;
    render();
}

void SpaceInvitesBody::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    width_ = allocation.get_width();
    if (listWidget_) queueFollowPage();
    const bool waiting = placePending_ && !table_;
    if (renderQueued_ || (!waiting && (!table_ || *table_ == invitesAsTable(width_)))) return;
    // The other layout is drawn once this allocation is over.
    renderQueued_ = true;
    auto alive = lifetime_.token();
    Glib::signal_idle().connect_once([this, alive] {
        if (!alive) return;
        renderQueued_ = false;
        render();
    });
}

int SpaceInvitesBody::layoutWidth() const {
    if (width_ > 0) return width_;
    // Not laid out yet: the nearest ancestor that is.
    for (const Gtk::Widget* w = get_parent(); w; w = w->get_parent())
        if (w->get_allocated_width() > 1) return w->get_allocated_width();
    return 0;
}

void SpaceInvitesBody::on_hierarchy_changed(Gtk::Widget* previous) {
    Gtk::Box::on_hierarchy_changed(previous);
    if (placePending_ && get_parent()) render();
}

void SpaceInvitesBody::render() {
    dropList();
    invitesClear(*this);
    groups_.clear();
    table_.reset();
    const platform::AsyncValue<std::vector<InviteModel>> value =
        platform::read(container_, spaceInvitesByEndpointProvider(spaceId_));
    const std::vector<InviteModel>* all = value.valueOrNull();
    if (value.hasError() && !(value.isLoading() && all)) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        box->set_name("invites-error");
        box->set_halign(Gtk::ALIGN_CENTER);
        auto* icon = Gtk::make_managed<MIcon>("error_outline", 32);
        icon->get_style_context()->add_class("invites-error-icon");
        box->pack_start(*icon, Gtk::PACK_SHRINK);
        box->pack_start(*Gtk::make_managed<Gtk::Label>("Couldn't load invites"), Gtk::PACK_SHRINK);
        MButton::Params retry;
        retry.label = "Try again";
        retry.variant = MButtonVariant::secondary;
        retry.key = "invites-try-again";
        platform::ProviderContainer* c = &container_;
        retry.onPressed = [c, id = spaceId_] { invalidateSpaceInvitesCache(*c, id); };
        box->pack_start(*Gtk::make_managed<MButton>(std::move(retry)), Gtk::PACK_SHRINK);
        pack_start(*box, Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    if (!all) {
        auto* spin = Gtk::make_managed<Gtk::Spinner>();
        spin->set_name("invites-loading");
        spin->set_size_request(24, 24);
        spin->set_halign(Gtk::ALIGN_CENTER);
        spin->start();
        pack_start(*spin, Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    const platform::DateTime now = inviteNow();
    const std::vector<InviteModel> shown = shownInvites(*all, showResolved_, now);
    if (shown.empty()) {
        MEmptyState::Params p;
        p.icon = "mail_outline";
        if (all->empty()) {
            p.title = "No invites yet";
            p.message = "Tap \"Invite\" to grow " + spaceName_ + ".";
        } else {
            p.title = "No pending invites";
            p.message = "Turn on \"Show resolved\" to see accepted, declined and cancelled invites.";
        }
        auto* empty = Gtk::make_managed<MEmptyState>(std::move(p));
        empty->set_name("invites-empty");
        pack_start(*empty, Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    // Neither layout is built before the width it depends on is known.
    const int width = layoutWidth();
    placePending_ = width <= 0;
    if (placePending_) return;
    const bool wide = invitesAsTable(width);
    table_ = wide;
    pack_start(*(wide ? buildTable(shown) : buildCards(shown)), Gtk::PACK_SHRINK);
    show_all();
}

Gtk::Widget* SpaceInvitesBody::textButton(const InviteModel& invite, bool compact, const std::string& key) {
    const TextInviteButtonSlot slot = platform::read(container_, textInviteButtonProvider);
    if (!slot || invite.id.value_or("").empty()) return nullptr;
    Gtk::Widget* w = slot(container_, {invite, spaceName_, compact});
    if (w) w->set_name(key);
    return w;
}

InviteActionButton* SpaceInvitesBody::actionButton(InviteActionButton::Kind kind, const InviteModel& invite,
                                                   bool compact, const std::string& key) {
    auto alive = lifetime_.token();
    auto notice = [this, alive](const std::string& text, const std::string& role) {
        if (alive) inviteSnackbar(*this, text, role);
    };
    auto* b = Gtk::make_managed<InviteActionButton>(container_, kind, invite, spaceId_, compact, std::move(notice));
    b->set_name(key);
    return b;
}

// Rows or cards in one piece: about a screen.
constexpr std::size_t kInviteRowsPerPiece = 20;
// Assumed for a row or a card before one is measured.
constexpr double kInviteRowEstimate = 45;
constexpr double kInviteCardEstimate = 120;
constexpr int kInviteCardSpacing = 8;
constexpr int kInviteWidths[] = {220, 120, 130, 110, 130};
constexpr int kInviteActionWidth = 56;
constexpr int kInviteActionSpacing = 12;

void SpaceInvitesBody::dropList() {
    pageMoved_.disconnect();
    pageChanged_.disconnect();
    pageAdjustment_.reset();
    pieces_.clear();
    listRows_.clear();
    sideways_.reset();
    listWidget_ = nullptr;
}

std::size_t SpaceInvitesBody::builtIn(bool table) const {
    if (table_ != table) return 0;
    std::size_t n = 0;
    for (const ListPiece& p : pieces_)
        if (p.built) n += p.count;
    return n;
}

std::size_t SpaceInvitesBody::builtTableRows() const { return builtIn(true); }

std::size_t SpaceInvitesBody::builtCards() const { return builtIn(false); }

void SpaceInvitesBody::placePieces(Gtk::Box& data, Gtk::Box* actions, std::size_t rows, double rowHeight,
                                   int spacing) {
    for (std::size_t first = 0; first < rows; first += kInviteRowsPerPiece) {
        ListPiece piece;
        piece.first = first;
        piece.count = std::min(kInviteRowsPerPiece, rows - first);
        piece.data = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing);
        const int height = int(double(piece.count) * (rowHeight + spacing)) - spacing;
        piece.data->set_size_request(-1, height);
        data.pack_start(*piece.data, Gtk::PACK_SHRINK);
        if (actions) {
            piece.actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            piece.actions->set_size_request(-1, height);
            actions->pack_start(*piece.actions, Gtk::PACK_SHRINK);
        }
        const std::size_t index = pieces_.size();
        auto alive = lifetime_.token();
        // Keyboard reach: the rows before and after the focused piece exist,
        // so Tab and Shift+Tab walk on into them.
        auto focused = [this, alive, index](Gtk::Widget* child) {
            if (!alive || !child) return;
            if (index > 0) buildPiece(index - 1);
            if (index + 1 < pieces_.size()) buildPiece(index + 1);
        };
        piece.data->signal_set_focus_child().connect(focused);
        if (piece.actions) piece.actions->signal_set_focus_child().connect(focused);
        pieces_.push_back(std::move(piece));
    }
    // The first screen, before anything is laid out; the rest follows the
    // page.
    auto* page = dynamic_cast<Gtk::ScrolledWindow*>(Glib::wrap(gtk_widget_get_ancestor(GTK_WIDGET(gobj()),
                                                                                        GTK_TYPE_SCROLLED_WINDOW)));
    const int screen = page && page->get_allocated_height() > 1 ? page->get_allocated_height() : 900;
    const std::size_t opening =
        std::size_t(double(screen) / ((rowHeight + spacing) * double(kInviteRowsPerPiece))) + 1;
    for (std::size_t i = 0; i < pieces_.size(); ++i)
        if (!page || i < opening) buildPiece(i);
    if (page) {
        pageAdjustment_ = page->get_vadjustment();
        auto alive = lifetime_.token();
        pageMoved_ = pageAdjustment_->signal_value_changed().connect([this, alive] {
            if (alive) followPage(true);
        });
        pageChanged_ = pageAdjustment_->signal_changed().connect([this, alive] {
            if (alive) queueFollowPage();
        });
    }
}

Gtk::Widget* SpaceInvitesBody::buildTable(const std::vector<InviteModel>& shown) {
    auto* outer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    outer->set_name("invites-table");
    listWidget_ = outer;
    listRows_ = shown;
    // The sideways-scrolling columns come in pieces of a bounded height that
    // scroll together: one scroller as tall as a long list would draw its
    // whole height off screen at once. Only the pieces near the page's
    // viewport hold rows; the others keep their height empty.
    auto* dataColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    actions->set_name("invites-actions-table");
    actions->get_style_context()->add_class("invite-actions-column");
    auto* rightHead = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, kInviteActionSpacing);
    rightHead->get_style_context()->add_class("invite-table-row");
    for (const char* text : {"Text", "Resend", "Cancel"}) {
        auto* l = inviteCell(text, kInviteActionWidth);
        l->set_xalign(0.5);
        l->get_style_context()->add_class("invite-table-head");
        rightHead->pack_start(*l, Gtk::PACK_SHRINK);
    }
    actions->pack_start(*rightHead, Gtk::PACK_SHRINK);
    auto headPair = Gtk::SizeGroup::create(Gtk::SIZE_GROUP_VERTICAL);
    headPair->add_widget(*rightHead);
    groups_.push_back(headPair);
    outer->pack_start(*dataColumn, Gtk::PACK_EXPAND_WIDGET);
    outer->pack_start(*actions, Gtk::PACK_SHRINK);
    placePieces(*dataColumn, actions, shown.size(), rowHeight_ > 0 ? rowHeight_ : kInviteRowEstimate, 0);
    return outer;
}

Gtk::Widget* SpaceInvitesBody::buildCards(const std::vector<InviteModel>& shown) {
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, kInviteCardSpacing);
    list->set_name("invites-cards");
    listWidget_ = list;
    listRows_ = shown;
    // Cards wrap, so their height follows the width they were measured at.
    const bool measured = cardHeight_ > 0 && std::abs(cardWidth_ - layoutWidth()) < 40;
    placePieces(*list, nullptr, shown.size(), measured ? cardHeight_ : kInviteCardEstimate, kInviteCardSpacing);
    return list;
}

void SpaceInvitesBody::buildPiece(std::size_t index) {
    ListPiece& piece = pieces_[index];
    if (piece.built) return;
    piece.built = true;
    if (piece.actions) buildTablePiece(piece, index);
    else buildCardPiece(piece);
}

void SpaceInvitesBody::buildTablePiece(ListPiece& piece, std::size_t index) {
    const platform::DateTime now = inviteNow();
    Gtk::Box* data = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
    scroll->set_overlay_scrolling(false);
    scroll->set_propagate_natural_height(true);
    if (sideways_) scroll->set_hadjustment(sideways_);
    else sideways_ = scroll->get_hadjustment();
    scroll->add(*data);
    const bool last = index + 1 == pieces_.size();
    if (last) {
        // The last piece carries the bar, always shown.
        scroll->set_name("invites-table-scroll");
        scroll->set_policy(Gtk::POLICY_ALWAYS, Gtk::POLICY_NEVER);
    }
    const int* widths = kInviteWidths;
    if (index == 0) {
        auto* leftHead = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        leftHead->get_style_context()->add_class("invite-table-row");
        const std::pair<const char*, int> heads[] = {
            {"Email", widths[0]}, {"Role", widths[1]}, {"Status", widths[2]}, {"Sent", widths[3]}, {"Expires", widths[4]}};
        for (const auto& [text, width] : heads) {
            auto* l = inviteCell(text, width);
            l->get_style_context()->add_class("invite-table-head");
            leftHead->pack_start(*l, std::string(text) == "Email" ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
        }
        groups_.front()->add_widget(*leftHead);
        data->pack_start(*leftHead, Gtk::PACK_SHRINK);
    }
    Gtk::Widget* firstRow = nullptr;
    for (std::size_t n = piece.first; n < piece.first + piece.count; ++n) {
        const InviteModel& invite = listRows_[n];
        const std::string key = invite.id.value_or("").empty() ? std::to_string(n) : *invite.id;
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_name("invite-row-" + key);
        row->get_style_context()->add_class("invite-table-row");
        auto* email = inviteCell(inviteAddress(invite), widths[0]);
        email->set_selectable(true);
        row->pack_start(*email, Gtk::PACK_EXPAND_WIDGET);
        Gtk::Label* role = nullptr;
        if (!invite.roleOnAccept || invite.roleOnAccept->empty()) {
            role = inviteCell("Not set", widths[1]);
        } else {
            role = Gtk::make_managed<InviteIconLabel>(*invite.roleOnAccept, inviteRoleIcon(*invite.roleOnAccept), 16);
            role->get_style_context()->add_class("invite-role");
            role->set_ellipsize(Pango::ELLIPSIZE_END);
            role->set_size_request(widths[1], -1);
        }
        row->pack_start(*role, Gtk::PACK_SHRINK);
        auto* status = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        status->set_size_request(widths[2], -1);
        status->pack_start(*Gtk::make_managed<InviteStatusChip>(invite), Gtk::PACK_SHRINK);
        row->pack_start(*status, Gtk::PACK_SHRINK);
        row->pack_start(*inviteCell(inviteSentText(invite, now), widths[3]), Gtk::PACK_SHRINK);
        row->pack_start(*inviteCell(inviteExpiresText(invite, now), widths[4]), Gtk::PACK_SHRINK);
        data->pack_start(*row, Gtk::PACK_SHRINK);
        if (!firstRow) firstRow = row;

        auto* act = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, kInviteActionSpacing);
        act->set_name("invite-actions-" + key);
        act->get_style_context()->add_class("invite-table-row");
        // Each cell as wide as its heading; an empty one is a gap.
        int gap = 0;
        auto cell = [act, &gap](Gtk::Widget* w) {
            if (!w) {
                gap += kInviteActionWidth + kInviteActionSpacing;
                return;
            }
            w->set_size_request(kInviteActionWidth, -1);
            w->set_margin_start(gap);
            gap = 0;
            act->pack_start(*w, Gtk::PACK_SHRINK);
        };
        if (!inviteResolved(invite)) {
            cell(textButton(invite, true, "text-row-" + key));
            cell(actionButton(InviteActionButton::Kind::resend, invite, true, "resend-row-" + key));
            cell(actionButton(InviteActionButton::Kind::cancel, invite, true, "cancel-row-" + key));
        }
        piece.actions->pack_start(*act, Gtk::PACK_SHRINK);
        auto pair = Gtk::SizeGroup::create(Gtk::SIZE_GROUP_VERTICAL);
        pair->add_widget(*row);
        pair->add_widget(*act);
        piece.pairs.push_back(pair);
    }
    piece.data->set_size_request(-1, -1);
    piece.actions->set_size_request(-1, -1);
    piece.data->pack_start(*scroll, Gtk::PACK_SHRINK);
    piece.data->show_all();
    piece.actions->show_all();
    if (rowHeight_ <= 0 && firstRow) {
        int minimum = 0, natural = 0;
        firstRow->get_preferred_height(minimum, natural);
        if (natural > 0) rowHeight_ = natural;
    }
}

void SpaceInvitesBody::buildCardPiece(ListPiece& piece) {
    const platform::DateTime now = inviteNow();
    for (std::size_t n = piece.first; n < piece.first + piece.count; ++n)
        piece.data->pack_start(*buildCard(listRows_[n], n, now), Gtk::PACK_SHRINK);
    piece.data->set_size_request(-1, -1);
    piece.data->show_all();
    const int width = layoutWidth();
    if (cardHeight_ <= 0 && width > 0) {
        int minimum = 0, natural = 0;
        piece.data->get_preferred_height_for_width(width, minimum, natural);
        if (natural > 0) {
            cardHeight_ = double(natural + kInviteCardSpacing) / double(piece.count) - kInviteCardSpacing;
            cardWidth_ = width;
        }
    }
}

Gtk::Widget* SpaceInvitesBody::buildCard(const InviteModel& invite, std::size_t n, const platform::DateTime& now) {
    const std::string key = invite.id.value_or("").empty() ? std::to_string(n) : *invite.id;
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    card->set_name("invite-card-" + key);
    card->get_style_context()->add_class("invite-card");
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* address = inviteCell(inviteAddress(invite), 0);
    address->get_style_context()->add_class("invite-card-address");
    top->pack_start(*address, Gtk::PACK_EXPAND_WIDGET);
    top->pack_end(*Gtk::make_managed<InviteStatusChip>(invite), Gtk::PACK_SHRINK);
    card->pack_start(*top, Gtk::PACK_SHRINK);
    auto* pills = Gtk::make_managed<InvitePills>();
    pills->set_selection_mode(Gtk::SELECTION_NONE);
    pills->set_max_children_per_line(6);
    pills->set_column_spacing(6);
    pills->set_row_spacing(4);
    pills->set_homogeneous(false);
    auto pill = [pills](const std::string& icon, const std::string& text) {
        auto* p = Gtk::make_managed<InviteIconLabel>(text, icon, 13);
        p->get_style_context()->add_class("invite-pill");
        p->set_halign(Gtk::ALIGN_START);
        pills->add(*p);
    };
    if (invite.roleOnAccept && !invite.roleOnAccept->empty())
        pill(invite.roleOnAccept == "admin" ? "admin_panel_settings" : "person", *invite.roleOnAccept);
    if (invite.sentAt) pill("send", "sent " + inviteRelativeTime(*invite.sentAt, now));
    if (invite.expiresAt)
        pill("schedule", (invite.isExpired(now) ? "expired " : "expires ") + inviteRelativeTime(*invite.expiresAt, now));
    card->pack_start(*pills, Gtk::PACK_SHRINK);
    if (invite.inviterMessage && !invite.inviterMessage->empty()) {
        auto* note = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        note->get_style_context()->add_class("invite-message");
        auto* text = inviteCell(*invite.inviterMessage, 0);
        text->set_line_wrap(true);
        text->set_ellipsize(Pango::ELLIPSIZE_NONE);
        note->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        card->pack_start(*note, Gtk::PACK_SHRINK);
    }
    if (!inviteResolved(invite)) {
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        buttons->set_halign(Gtk::ALIGN_END);
        buttons->pack_start(*actionButton(InviteActionButton::Kind::cancel, invite, false, "cancel-card-" + key),
                            Gtk::PACK_SHRINK);
        buttons->pack_start(*actionButton(InviteActionButton::Kind::resend, invite, false, "resend-card-" + key),
                            Gtk::PACK_SHRINK);
        if (Gtk::Widget* text = textButton(invite, false, "text-card-" + key)) buttons->pack_start(*text, Gtk::PACK_SHRINK);
        card->pack_start(*buttons, Gtk::PACK_SHRINK);
    }
    return card;
}

void SpaceInvitesBody::queueFollowPage(bool beforeNextFrame) {
    bool& queued = beforeNextFrame ? aheadQueued_ : followQueued_;
    if (queued) return;
    queued = true;
    auto alive = lifetime_.token();
    // Between frames: pieces beyond the screen are built after one, either
    // before the next (while the page scrolls, so the build keeps ahead of
    // it even when frames come back to back) or once the loop is idle.
    Glib::signal_idle().connect_once(
        [this, alive, beforeNextFrame] {
            if (!alive) return;
            (beforeNextFrame ? aheadQueued_ : followQueued_) = false;
            followPage(false);
        },
        beforeNextFrame ? Glib::PRIORITY_HIGH_IDLE : Glib::PRIORITY_LOW);
}

void SpaceInvitesBody::followPage(bool screenOnly) {
    if (!listWidget_ || !pageAdjustment_ || pieces_.empty()) return;
    auto* page = Glib::wrap(gtk_widget_get_ancestor(listWidget_->gobj(), GTK_TYPE_SCROLLED_WINDOW));
    if (!page || !listWidget_->get_realized()) return;
    const double screen = std::max(1, page->get_allocated_height());
    bool more = false;
    std::optional<std::size_t> next;
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        ListPiece& piece = pieces_[i];
        int x = 0, y = 0;
        if (!piece.data->translate_coordinates(*page, 0, 0, x, y)) continue;
        const double top = y, bottom = y + std::max(piece.data->get_allocated_height(), 1);
        // What is on screen now; a screen above and two below between frames.
        if (bottom > 0 && top < screen) {
            buildPiece(i);
            continue;
        }
        if (screenOnly) continue;
        if (piece.built || bottom <= -screen || top >= 3 * screen) continue;
        if (next) more = true;
        else next = i;
    }
    if (screenOnly) {
        queueFollowPage(true);
        return;
    }
    // One piece at a time, so no frame waits long. The table's last piece
    // carries its sideways bar, so it comes early.
    const bool barPending = table_ == std::optional<bool>(true) && !pieces_.back().built;
    if (!next && barPending) next = pieces_.size() - 1;
    else if (barPending) more = true;
    if (next) {
        buildPiece(*next);
        // Laid out here too, so the frame that shows it only draws it.
        if (auto* top = dynamic_cast<Gtk::Container*>(get_toplevel()); top && top->get_is_toplevel()) top->check_resize();
    }
    if (more) queueFollowPage();
}

}  // namespace quorvane
