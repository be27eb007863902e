#pragma once
// A space's invitations for the people who run it: a table beside its fixed
// column of actions at 720 px and wider, cards below; each with its status
// pill and, while open, resend and cancel. Resolved invitations show only
// when asked for.
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/sizegroup.h>
#include <pangomm/layout.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/repositories/invite/invite_model.h"
#include "app/views/spaces/widgets/invite_list_rules.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_types.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// A Material icon drawn by a widget of a long list: its text laid out once
// and kept until the widget's style or screen changes, as a list redraws
// rows on every step of a scroll.
class InviteGlyph {
public:
    InviteGlyph(std::string icon, double size) : icon_(std::move(icon)), size_(size) {}
    // Centred on `cy`, ending at `right` (centred across the widget for a
    // negative one), in the style's text colour.
    void draw(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr, double right, double cy);
    void forget() { layout_.reset(); }

private:
    std::string icon_;
    double size_;
    Glib::RefPtr<Pango::Layout> layout_;
    int width_ = 0;
    int height_ = 0;
};

// A text with a Material icon drawn in its left padding (which its style
// class makes room for): one widget where an icon and a label were two,
// as a long table has many.
class InviteIconLabel : public Gtk::Label {
public:
    InviteIconLabel(const std::string& text, const std::string& icon, double size);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;

private:
    InviteGlyph glyph_;
};

class InviteStatusChip : public InviteIconLabel {
public:
    explicit InviteStatusChip(const InviteModel& invite);
    const std::string& label() const { return label_; }

private:
    explicit InviteStatusChip(const InviteChipLook& look);
    std::string label_;
};

// Resend or cancel of one invitation, compact (an icon with its tooltip) or
// full (icon and label); busy while its request runs.
class InviteActionButton : public Gtk::Button {
public:
    enum class Kind { resend, cancel };
    // Shows an outcome (text, colour role); the list's, which outlives the
    // reload that a success starts.
    using Notice = std::function<void(const std::string& text, const std::string& role)>;
    InviteActionButton(platform::ProviderContainer& container, Kind kind, InviteModel invite, std::string spaceId,
                       bool compact, Notice notice);
    ~InviteActionButton() override;
    bool busy() const { return busy_; }
    // Does nothing for an invitation without id or while busy.
    platform::Future<void> press();

protected:
    // Compact and idle, the button has no child: it draws its icon itself,
    // one widget less for each in a long table.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void on_style_updated() override;
    void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;

private:
    void on_clicked() override;
    void showLook();
    platform::Future<void> resend();
    platform::Future<void> cancel();

    platform::ProviderContainer& container_;
    Kind kind_;
    InviteModel invite_;
    std::string spaceId_;
    bool compact_;
    Notice notice_;
    bool busy_ = false;
    InviteGlyph glyph_;
    platform::WidgetLifetime lifetime_;
};

// The text-message button of an open invitation, when its feature is there.
struct TextInviteButtonRequest {
    InviteModel invite;
    std::string spaceName;
    bool compact = false;
};
using TextInviteButtonSlot =
    std::function<Gtk::Widget*(platform::ProviderContainer&, const TextInviteButtonRequest&)>;
// None by default (no button); the invitations' wiring fills it.
extern const platform::Provider<TextInviteButtonSlot> textInviteButtonProvider;

class SpaceInvitesBody : public Gtk::Box {
public:
    SpaceInvitesBody(platform::ProviderContainer& container, std::string spaceId, std::string spaceName,
                     bool showResolved);
    ~SpaceInvitesBody() override;

    void setShowResolved(bool show);
    // The layout drawn last: true for the table.
    std::optional<bool> table() const { return table_; }
    // Table rows that exist as widgets: those near the page's viewport.
    std::size_t builtTableRows() const;
    // Cards that exist as widgets, the same way.
    std::size_t builtCards() const;

private:
    // A run of table rows in both columns, or of cards: an empty slot of
    // their height until the page's viewport comes near, then built and kept.
    struct ListPiece {
        Gtk::Box* data = nullptr;
        // None for cards.
        Gtk::Box* actions = nullptr;
        std::size_t first = 0;
        std::size_t count = 0;
        bool built = false;
        std::vector<Glib::RefPtr<Gtk::SizeGroup>> pairs;
    };

    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_hierarchy_changed(Gtk::Widget* previous) override;
    int layoutWidth() const;
    void render();
    void dropList();
    std::size_t builtIn(bool table) const;
    Gtk::Widget* buildTable(const std::vector<InviteModel>& shown);
    Gtk::Widget* buildCards(const std::vector<InviteModel>& shown);
    // Splits the rows into pieces under `data` (and `actions` for the
    // table), builds the first screen's and follows the page for the rest.
    void placePieces(Gtk::Box& data, Gtk::Box* actions, std::size_t rows, double rowHeight, int spacing);
    void buildPiece(std::size_t index);
    void buildTablePiece(ListPiece& piece, std::size_t index);
    void buildCardPiece(ListPiece& piece);
    Gtk::Widget* buildCard(const InviteModel& invite, std::size_t n, const platform::DateTime& now);
    // Builds the pieces on screen and, unless `screenOnly`, one more near it.
    void followPage(bool screenOnly);
    void queueFollowPage(bool beforeNextFrame = false);
    Gtk::Widget* textButton(const InviteModel& invite, bool compact, const std::string& key);
    InviteActionButton* actionButton(InviteActionButton::Kind kind, const InviteModel& invite, bool compact,
                                     const std::string& key);

    platform::ProviderContainer& container_;
    std::string spaceId_;
    std::string spaceName_;
    bool showResolved_;
    int width_ = 0;
    std::optional<bool> table_;
    bool renderQueued_ = false;
    bool placePending_ = false;
    std::vector<Glib::RefPtr<Gtk::SizeGroup>> groups_;
    std::vector<InviteModel> listRows_;
    std::vector<ListPiece> pieces_;
    Glib::RefPtr<Gtk::Adjustment> sideways_;
    Gtk::Widget* listWidget_ = nullptr;
    Glib::RefPtr<Gtk::Adjustment> pageAdjustment_;
    sigc::connection pageMoved_;
    sigc::connection pageChanged_;
    double rowHeight_ = 0;
    // A card's height and the width it was measured at.
    double cardHeight_ = 0;
    int cardWidth_ = 0;
    bool followQueued_ = false;
    bool aheadQueued_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
