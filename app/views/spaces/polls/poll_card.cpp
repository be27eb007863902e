#include "app/views/spaces/polls/poll_card.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/fixed.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/models/user/user_model.h"
#include "app/providers/user/user_lookups.h"
#include "app/providers/user/visible_users_tracker.h"
#include "app/repositories/space_poll/space_poll_repository.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/images/signed_network_image.h"
#include "app/views/shared/user/owner_card.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/views/shared/widgets/user_avatar.h"
#include "app/views/spaces/polls/poll_labels.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/pass_through_bin.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

// The picture grid's holder. Its tiles are sized from the width it is
// given, so it must not ask for the width they take now: a card laid out
// wide once would keep that width in a narrower column and draw past it.
class PollGridHolder : public platform::PassThroughBin {
public:
    // The narrowest it asks for: two columns of the smallest tiles.
    void setFloor(int floor) { floor_ = floor; }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        PassThroughBin::get_preferred_width_vfunc(minimum, natural);
        minimum = std::min(minimum, floor_);
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        Gtk::Widget* child = shownChild();
        if (!child) return;
        // Until the tiles are resized to the new width, the grid keeps the
        // width it needs.
        int minimum = 0, natural = 0;
        child->get_preferred_width(minimum, natural);
        Gtk::Allocation inside = allocation;
        inside.set_width(std::max(allocation.get_width(), minimum));
        child->size_allocate(inside);
    }

private:
    int floor_ = 2 * 60 + 10;
};


// A row whose share of the voters is painted behind its content.
class PollShareRow : public Gtk::Box {
public:
    PollShareRow(double share, bool leader) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), share_(share), leader_(leader) {}

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        if (share_ > 0) {
            const double w = get_allocated_width() * share_;
            cr->set_source_rgba(0.23, 0.45, 0.86, leader_ ? 0.28 : 0.13);
            cr->rectangle(0, 0, w, get_allocated_height());
            cr->fill();
        }
        return Gtk::Box::on_draw(cr);
    }

private:
    double share_;
    bool leader_;
};

// A voter's avatar: the member's photo or initials; a member not loaded
// yet is asked for once the frame is drawn.
class PollVoterAvatar : public Gtk::Box {
public:
    explicit PollVoterAvatar(std::string userId) : userId_(std::move(userId)) {
        set_size_request(24, 24);
        signal_hierarchy_changed().connect([this](Gtk::Widget*) { watch(); });
    }
    ~PollVoterAvatar() override { lifetime_.end(); }

private:
    void watch() {
        if (watching_) return;
        platform::ProviderContainer* c = platform::ProviderScope::of(*this);
        if (!c) return;
        watching_ = true;
        platform::ProviderBinding::watch(*this, *c, userByIdProvider(userId_),
                                         [this](const std::optional<UserModel>& user) { show(user); });
    }
    void show(const std::optional<UserModel>& user) {
        for (Gtk::Widget* child : get_children()) delete child;
        CachedImageParams params;
        if (user) {
            params = memberAvatarParams(*user, 12);
        } else {
            params.radius = 12;
            params.avatarSeed = userId_;
        }
        if (!params.avatarSeed) params.avatarSeed = userId_;
        params.excludeFromSemantics = true;
        auto* image = Gtk::make_managed<CachedImage>(params);
        pack_start(*image, Gtk::PACK_SHRINK);
        image->show_all();
        if (user || asked_) return;
        asked_ = true;
        platform::addPostFrameCallback(lifetime_.guard([this] {
            if (platform::ProviderContainer* c = platform::ProviderScope::of(*this))
                platform::notifier(*c, visibleUsersTrackerProvider)->addVisibleUsers({userId_});
        }));
    }

    std::string userId_;
    bool watching_ = false;
    bool asked_ = false;
    platform::WidgetLifetime lifetime_;
};

std::string pollVoterCount(std::size_t n) { return std::to_string(n) + (n == 1 ? " voter" : " voters"); }

// The avatars of an option's voters (at most `most`) and "+n" for the
// rest; one button that lists them all.
Gtk::Widget* pollVoterStack(const std::vector<std::string>& voterIds, const std::string& label, std::size_t most) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_halign(Gtk::ALIGN_START);
    button->get_style_context()->add_class("poll-voter-stack");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    auto* fixed = Gtk::make_managed<Gtk::Fixed>();
    const std::size_t shown = std::min(most, voterIds.size());
    for (std::size_t i = 0; i < shown; ++i)
        fixed->put(*Gtk::make_managed<PollVoterAvatar>(voterIds[i]), static_cast<int>(i) * 16, 0);
    fixed->set_size_request(shown == 0 ? 0 : static_cast<int>(shown - 1) * 16 + 24, 24);
    a11y::exclude(*fixed);
    row->pack_start(*fixed, Gtk::PACK_SHRINK);
    if (voterIds.size() > shown) {
        auto* more = Gtk::make_managed<Gtk::Label>("+" + std::to_string(voterIds.size() - shown));
        more->set_name("poll-voters-more");
        more->get_style_context()->add_class("dim-label");
        row->pack_start(*more, Gtk::PACK_SHRINK);
    }
    button->add(*row);
    a11y::setName(*button, pollVoterCount(voterIds.size()) + " for " + label);
    button->signal_clicked().connect([button, voterIds, label] {
        platform::showBottomSheet<bool>(*button, [voterIds, label](std::shared_ptr<platform::DialogHandle<bool>>) {
            auto* sheet = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
            sheet->set_name("poll-voters-sheet");
            sheet->set_border_width(12);
            auto* handle = Gtk::make_managed<BottomSheetDragIndicator>();
            handle->set_halign(Gtk::ALIGN_CENTER);
            sheet->pack_start(*handle, Gtk::PACK_SHRINK);
            auto* title = Gtk::make_managed<Gtk::Label>(label);
            title->set_xalign(0);
            title->get_style_context()->add_class("text-title-large");
            sheet->pack_start(*title, Gtk::PACK_SHRINK);
            for (const std::string& id : voterIds) {
                OwnerCard::Params p;
                p.uid = id;
                sheet->pack_start(*Gtk::make_managed<OwnerCard>(p), Gtk::PACK_SHRINK);
            }
            sheet->show_all();
            return sheet;
        }, platform::DialogOptions{label}).ignore();
    });
    return button;
}

Gtk::Widget* pollIconLabel(const char* icon, const std::string& text) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
    box->pack_start(*image, Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    return box;
}

// The first shown widget under `root` that takes the focus, named `name`
// when one is given.
Gtk::Widget* pollFocusTarget(Gtk::Widget& root, const std::string* name) {
    if (!root.get_visible()) return nullptr;
    if ((!name || root.get_name() == *name) && root.get_can_focus() && root.is_sensitive()) return &root;
    if (auto* c = dynamic_cast<Gtk::Container*>(&root))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Widget* hit = pollFocusTarget(*child, name)) return hit;
    return nullptr;
}

}  // namespace

PollCard::PollCard(Params params)
    : Glib::ObjectBase("QuorvanePollCard"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), post_(std::move(params.post)),
      spaceId_(std::move(params.spaceId)), imageBuilder_(std::move(params.imageBuilder)), clock_(params.clock),
      poll_(post_.poll()) {
    set_name("poll-card-" + post_.id());
    get_style_context()->add_class("poll-card");
    set_border_width(12);
    a11y::setName(*this, "Poll");
    if (!imageBuilder_) imageBuilder_ = [](const PhotoModel& photo) { return defaultPollImage(photo); };
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
    render();
    show_all();
}

PollCard::~PollCard() { lifetime_.end(); }

void PollCard::setPost(PollPostModel post) {
    const bool changed = !(post.poll() == post_.poll());
    post_ = std::move(post);
    if (changed) poll_ = post_.poll();
    render();
}

bool PollCard::showPost(PollPostModel post) {
    if (post.id() == post_.id()) {
        setPost(std::move(post));
        return true;
    }
    // An answer on its way belongs to the poll shown now.
    if (busy_) return false;
    post_ = std::move(post);
    poll_ = post_.poll();
    selected_.clear();
    changing_ = false;
    refocus_.clear();
    set_name("poll-card-" + post_.id());
    render();
    return true;
}

std::string PollCard::requestSpaceId() const {
    if (!poll_.spaceId.empty()) return poll_.spaceId;
    if (post_.spaceId() && !post_.spaceId()->empty()) return *post_.spaceId();
    return spaceId_.value_or("");
}

bool PollCard::selectable() const {
    if (poll_.isClosed) return false;
    if (poll_.hasVoted()) return changing_;
    return true;
}

bool PollCard::isSelected(const SpacePollOption& option) const {
    if (selectable()) return selected_.count(option.id) > 0;
    return std::find(poll_.myOptionIds.begin(), poll_.myOptionIds.end(), option.id) != poll_.myOptionIds.end();
}

bool PollCard::isLeader(const SpacePollOption& option) const {
    if (!poll_.resultsVisible || poll_.topCount() <= 0) return false;
    return option.count() == poll_.topCount();
}

platform::ProviderContainer* PollCard::container() { return platform::ProviderScope::of(*this); }

// A poll's own failures carry their text; any other is the generic one.
void PollCard::toastFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SpacePollException& e) {
        toast(e.message);
    } catch (...) {
        toast(kGenericFailure);
    }
}

void PollCard::toast(const std::string& text) {
    WidgetSnackBarContext where(*this);
    if (SnackBarHost* messenger = where.nearestSnackBarMessenger())
        messenger->showSnackBar(SnackBarRequest{text, SnackBarColor::danger, std::chrono::milliseconds(4000)});
}

void PollCard::tapOption(const std::string& optionId) {
    if (!selectable() || busy_) return;
    if (poll_.allowsMultiple) {
        if (!selected_.erase(optionId)) selected_.insert(optionId);
        render();
        return;
    }
    run([optionId](SpacePollRepository& r, std::string pollId, std::string spaceId) {
        return r.vote({optionId}, std::move(pollId), std::move(spaceId));
    });
}

void PollCard::submitSelected() {
    if (busy_ || selected_.empty() || !selectable()) return;
    std::vector<std::string> ids;
    for (const auto& o : poll_.options)
        if (selected_.count(o.id)) ids.push_back(o.id);
    run([ids](SpacePollRepository& r, std::string pollId, std::string spaceId) {
        return r.vote(ids, std::move(pollId), std::move(spaceId));
    });
}

void PollCard::startChange() {
    if (busy_) return;
    changing_ = true;
    selected_ = std::set<std::string>(poll_.myOptionIds.begin(), poll_.myOptionIds.end());
    render();
}

void PollCard::cancelChange() {
    changing_ = false;
    selected_.clear();
    render();
}

void PollCard::removeVote() {
    run([](SpacePollRepository& r, std::string pollId, std::string spaceId) {
        return r.retractVote(std::move(pollId), std::move(spaceId));
    });
}

void PollCard::run(Request request) {
    if (busy_) return;
    platform::ProviderContainer* c = container();
    if (!c) return toast(kGenericFailure);
    busy_ = true;
    render();
    auto alive = lifetime_.token();
    platform::Future<SpacePoll> pending;
    try {
        auto repository = platform::read(*c, spacePollRepositoryProvider);
        pending = request(*repository, poll_.id, requestSpaceId());
    } catch (...) {
        pending = platform::Future<SpacePoll>::failed(std::current_exception());
    }
    pending.onResult([this, alive](const SpacePoll* poll, std::exception_ptr failure) {
        if (!alive) return;
        busy_ = false;
        if (poll) {
            poll_ = *poll;
            selected_.clear();
            changing_ = false;
        } else {
            toastFailure(failure);
        }
        render();
    });
}

platform::Future<void> PollCard::confirmAndClose() {
    auto alive = lifetime_.token();
    auto asking = platform::showConfirmationDialog(
        *this, {"Close this poll?", "Voting ends now and everyone sees the final results.", "Close poll", "Cancel", false});
    // A kept feed row may show another poll by the time the member answers.
    return asking.then([this, alive, pollId = poll_.id](bool confirmed) {
        if (!confirmed || !alive || poll_.id != pollId) return;
        run([](SpacePollRepository& r, std::string pollId, std::string spaceId) {
            return r.closePoll(std::move(pollId), std::move(spaceId));
        });
    });
}

platform::Future<void> PollCard::confirmAndDelete() {
    auto alive = lifetime_.token();
    auto asking = platform::showConfirmationDialog(
        *this, {"Delete this poll?", "The poll and all of its votes are removed for everyone. This cannot be undone.",
                "Delete", "Cancel", true});
    return asking.then([this, alive, pollId = poll_.id](bool confirmed) {
        if (!confirmed || !alive || busy_ || poll_.id != pollId) return;
        // Taken first: the feeds are invalidated even when the card has
        // gone by the time the answer comes.
        platform::ProviderContainer* c = container();
        if (!c) return toast(kGenericFailure);
        const std::vector<std::optional<std::string>> spaces{requestSpaceId(), spaceId_};
        busy_ = true;
        render();
        platform::Future<void> pending;
        try {
            auto repository = platform::read(*c, spacePollRepositoryProvider);
            pending = repository->deletePoll(poll_.id, requestSpaceId());
        } catch (...) {
            pending = platform::Future<void>::failed(std::current_exception());
        }
        pending.onResult([this, alive, c, spaces](const std::monostate*, std::exception_ptr failure) {
            if (!failure) {
                invalidateSpaceFeeds(invalidatorOf(*c), spaces);
            } else if (alive) {
                // Every failure ends here: one escaping this callback would
                // end the program.
                toastFailure(failure);
            }
            if (!alive) return;
            busy_ = false;
            render();
        });
    });
}

Gtk::Widget* PollCard::defaultPollImage(const PhotoModel& photo) {
    SignedNetworkImage::Params p;
    p.photo = photo;
    p.tier = ImageTier::medium;
    p.semanticLabel = "Poll option image";
    p.errorBuilder = [](const std::string&, std::exception_ptr) -> Gtk::Widget* {
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name("image-missing-symbolic", Gtk::ICON_SIZE_DIALOG);
        image->get_style_context()->add_class("poll-image-missing");
        return image;
    };
    return Gtk::make_managed<SignedNetworkImage>(p);
}

void PollCard::render() {
    // A rebuild deletes the focused control: its name is kept so the
    // keyboard stays where the member was.
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        Gtk::Widget* focused = window->get_focus();
        if (focused && focused->is_ancestor(*body_)) refocus_ = focused->get_name();
        else if (focused) refocus_.clear();
    }
    for (Gtk::Widget* child : body_->get_children()) delete child;
    body_->pack_start(*header(), Gtk::PACK_SHRINK);
    auto* question = Gtk::make_managed<Gtk::Label>(poll_.question);
    question->set_name("poll-question");
    question->set_xalign(0);
    question->set_line_wrap(true);
    question->get_style_context()->add_class("text-title-medium");
    a11y::setRole(*question, ATK_ROLE_HEADING);
    body_->pack_start(*question, Gtk::PACK_SHRINK);
    body_->pack_start(*metaRow(), Gtk::PACK_SHRINK);
    if (poll_.isImagePoll()) {
        body_->pack_start(*imageGrid(), Gtk::PACK_SHRINK);
    } else {
        for (const auto& o : poll_.options) body_->pack_start(*textOption(o), Gtk::PACK_SHRINK);
    }
    if (auto hint = pollHiddenResultsHint(poll_); hint && !selectable()) {
        auto* l = Gtk::make_managed<Gtk::Label>(*hint);
        l->set_name("poll-hidden-hint");
        l->set_xalign(0);
        l->get_style_context()->add_class("dim-label");
        body_->pack_start(*l, Gtk::PACK_SHRINK);
    }
    body_->pack_start(*footer(), Gtk::PACK_SHRINK);
    body_->show_all();
    restoreFocus();
}

void PollCard::restoreFocus() {
    // While busy nothing takes the focus; the rebuild after gives it back.
    if (refocus_.empty() || busy_) return;
    // The same control, else the footer's first (a vote just given makes
    // way for "Change vote"), else the card's first.
    const std::vector<Gtk::Widget*> children = body_->get_children();
    Gtk::Widget* target = pollFocusTarget(*body_, &refocus_);
    if (!target && !children.empty()) target = pollFocusTarget(*children.back(), nullptr);
    if (!target) target = pollFocusTarget(*body_, nullptr);
    refocus_.clear();
    if (target) target->grab_focus();
}

Gtk::Widget* PollCard::header() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    OwnerCard::Params owner;
    owner.uid = post_.ownerId();
    owner.padding = EdgeInsets::all(0);
    row->pack_start(*Gtk::make_managed<OwnerCard>(owner), Gtk::PACK_EXPAND_WIDGET);
    auto* badge = pollIconLabel("view-list-bullet-symbolic", "Poll");
    badge->set_name("poll-badge");
    badge->get_style_context()->add_class("poll-badge");
    badge->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*badge, Gtk::PACK_SHRINK);
    if (poll_.canManage) {
        auto* menu = Gtk::make_managed<Gtk::Button>();
        menu->set_name("poll-menu");
        menu->set_relief(Gtk::RELIEF_NONE);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("view-more-symbolic", Gtk::ICON_SIZE_BUTTON);
        menu->add(*icon);
        menu->set_tooltip_text("Poll options");
        a11y::setName(*menu, "Poll options");
        menu->set_sensitive(!busy_);
        menu->signal_clicked().connect([this, menu] { openMenu(*menu); });
        row->pack_start(*menu, Gtk::PACK_SHRINK);
    }
    return row;
}

void PollCard::openMenu(Gtk::Widget& anchor) {
    std::vector<platform::MenuItem> items;
    if (!poll_.isClosed) items.push_back({"close", "Close poll"});
    items.push_back({"delete", "Delete poll", true, true});
    auto alive = lifetime_.token();
    platform::showPopoverMenu(anchor, items).then([this, alive](std::optional<std::string> picked) {
        if (!alive || !picked) return;
        if (*picked == "close") confirmAndClose().ignore();
        if (*picked == "delete") confirmAndDelete().ignore();
    }).ignore();
}

Gtk::Widget* PollCard::metaRow() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* how = Gtk::make_managed<Gtk::Label>(poll_.allowsMultiple ? "Select all that apply" : "Select one");
    how->set_name("poll-how");
    how->get_style_context()->add_class("dim-label");
    row->pack_start(*how, Gtk::PACK_SHRINK);
    if (poll_.isAnonymous) {
        auto* tag = pollIconLabel("view-conceal-symbolic", "Anonymous");
        tag->set_name("poll-anonymous-tag");
        row->pack_start(*tag, Gtk::PACK_SHRINK);
    }
    if (poll_.isClosed) {
        auto* tag = pollIconLabel("changes-prevent-symbolic", "Closed");
        tag->set_name("poll-closed-tag");
        row->pack_start(*tag, Gtk::PACK_SHRINK);
    }
    return row;
}

// While the member may choose, an option is a button (a radio or a check
// box to assistive technology); otherwise it is its content, named alike.
Gtk::Widget* PollCard::optionTarget(Gtk::Widget& content, const SpacePollOption& option, bool chosen, bool choosing,
                                    const std::string& name) {
    Gtk::Widget* top = &content;
    if (choosing) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        button->add(content);
        button->set_sensitive(!busy_);
        const std::string id = option.id;
        button->signal_clicked().connect([this, id] { tapOption(id); });
        a11y::setSelection(*button, true, chosen);
        top = button;
    }
    a11y::setName(*top, name);
    top->set_name("poll-option-" + option.id);
    return top;
}

Gtk::Widget* PollCard::textOption(const SpacePollOption& option) {
    const bool choosing = selectable();
    const bool shown = resultsShown();
    const bool chosen = isSelected(option);
    const bool leader = isLeader(option);
    const std::string label = option.label.value_or("");
    auto* row = Gtk::make_managed<PollShareRow>(shown ? poll_.shareOf(option) : 0.0, leader);
    row->set_border_width(8);
    if (choosing) {
        auto* mark = Gtk::make_managed<Gtk::Image>();
        const char* icon = poll_.allowsMultiple ? (chosen ? "checkbox-checked-symbolic" : "checkbox-symbolic")
                                                : (chosen ? "radio-checked-symbolic" : "radio-symbolic");
        mark->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
        row->pack_start(*mark, Gtk::PACK_SHRINK);
    } else if (chosen) {
        auto* mark = Gtk::make_managed<Gtk::Image>();
        mark->set_from_icon_name("emblem-ok-symbolic", Gtk::ICON_SIZE_BUTTON);
        mark->set_name("poll-my-choice");
        row->pack_start(*mark, Gtk::PACK_SHRINK);
    }
    auto* text = Gtk::make_managed<Gtk::Label>(label);
    text->set_xalign(0);
    text->set_line_wrap(true);
    if (chosen || (shown && leader)) text->get_style_context()->add_class("poll-bold");
    if (chosen || (shown && leader)) text->set_markup("<b>" + Glib::Markup::escape_text(label) + "</b>");
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    std::string name = label;
    if (shown) {
        const std::string percent = pollPercentLabel(poll_, option);
        auto* pct = Gtk::make_managed<Gtk::Label>(percent);
        pct->set_name("poll-percent");
        if (leader) pct->get_style_context()->add_class("accent");
        row->pack_start(*pct, Gtk::PACK_SHRINK);
        name += ", " + percent;
    }
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    Gtk::Widget* top = optionTarget(*row, option, chosen, choosing, name);
    top->get_style_context()->add_class(chosen ? "poll-option-chosen" : "poll-option");
    column->pack_start(*top, Gtk::PACK_SHRINK);
    if (shown && option.voterIds && !option.voterIds->empty())
        column->pack_start(*pollVoterStack(*option.voterIds, label, 5), Gtk::PACK_SHRINK);
    return column;
}

Gtk::Widget* PollCard::imageGrid() {
    auto* holder = Gtk::make_managed<PollGridHolder>();
    holder->set_name("poll-image-grid");
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_row_spacing(10);
    grid->set_column_spacing(10);
    const int columns = gridColumns_ > 0 ? gridColumns_ : 2;
    const int side = gridSide_ > 0 ? gridSide_ : 160;
    for (std::size_t i = 0; i < poll_.options.size(); ++i)
        grid->attach(*imageTile(poll_.options[i], side), static_cast<int>(i) % columns, static_cast<int>(i) / columns);
    holder->add(*grid);
    // Rows of 3 from 560 wide, else 2, each tile filling its share. What the
    // grid needs beyond its pictures (spacing, the tiles' frames) comes off
    // first: a grid asking for more than it was given would widen the card,
    // and with it the next grid, without end.
    holder->signal_size_allocate().connect([this, holder, grid, columns, side](Gtk::Allocation& a) {
        // The frame each tile draws around its picture, as the grid asks now.
        int minimum = 0, natural = 0;
        grid->get_preferred_width(minimum, natural);
        const int drawn = std::max(1, std::min<int>(columns, static_cast<int>(poll_.options.size())));
        const int frame = std::max(0, (minimum - (drawn - 1) * 10) / drawn - side);
        holder->setFloor(2 * (60 + frame) + 10);
        const int nextColumns = a.get_width() >= 560 ? 3 : 2;
        const int nextSide = std::max(60, (a.get_width() - (nextColumns - 1) * 10) / nextColumns - frame);
        if (nextColumns == gridColumns_ && std::abs(nextSide - gridSide_) < 2) return;
        gridColumns_ = nextColumns;
        gridSide_ = nextSide;
        Glib::signal_idle().connect_once(lifetime_.guard([this] { render(); }));
    });
    return holder;
}

Gtk::Widget* PollCard::imageTile(const SpacePollOption& option, int side) {
    const bool choosing = selectable();
    const bool shown = resultsShown();
    const bool chosen = isSelected(option);
    const bool leader = isLeader(option);
    const std::string label = option.label.value_or("Option " + std::to_string(option.position + 1));
    auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    // Tiles of a row line up at the top, whether or not they have voters.
    tile->set_valign(Gtk::ALIGN_START);
    const bool emphasised = chosen || (poll_.isClosed && leader);
    tile->get_style_context()->add_class(emphasised ? "poll-option-chosen" : "poll-option");
    auto* picture = Gtk::make_managed<Gtk::Overlay>();
    picture->set_size_request(side, side);
    Gtk::Widget* image = option.image ? imageBuilder_(*option.image) : nullptr;
    if (!image) image = Gtk::make_managed<Gtk::Box>();
    image->set_size_request(side, side);
    picture->add(*image);
    if (shown) {
        auto* scrim = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        scrim->set_valign(Gtk::ALIGN_END);
        scrim->get_style_context()->add_class("poll-scrim");
        auto* pct = Gtk::make_managed<Gtk::Label>(pollPercentLabel(poll_, option));
        pct->set_name("poll-percent");
        pct->set_xalign(0);
        scrim->pack_start(*pct, Gtk::PACK_SHRINK);
        auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
        bar->set_fraction(poll_.shareOf(option));
        if (leader) bar->get_style_context()->add_class("accent");
        a11y::exclude(*bar);
        scrim->pack_start(*bar, Gtk::PACK_SHRINK);
        picture->add_overlay(*scrim);
    }
    if (chosen) {
        auto* tick = Gtk::make_managed<Gtk::Image>();
        tick->set_from_icon_name("emblem-ok-symbolic", Gtk::ICON_SIZE_BUTTON);
        tick->set_name("poll-my-choice");
        tick->set_halign(Gtk::ALIGN_END);
        tick->set_valign(Gtk::ALIGN_START);
        picture->add_overlay(*tick);
    }
    auto* caption = Gtk::make_managed<Gtk::Label>();
    caption->set_xalign(0);
    caption->set_line_wrap(true);
    caption->set_lines(2);
    caption->set_ellipsize(Pango::ELLIPSIZE_END);
    caption->set_max_width_chars(18);
    if (emphasised) caption->set_markup("<b>" + Glib::Markup::escape_text(label) + "</b>");
    else caption->set_text(label);
    std::string name = label;
    if (shown) name += ", " + pollPercentLabel(poll_, option);
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    inner->pack_start(*picture, Gtk::PACK_SHRINK);
    inner->pack_start(*caption, Gtk::PACK_SHRINK);
    Gtk::Widget* top = optionTarget(*inner, option, chosen, choosing, name);
    tile->pack_start(*top, Gtk::PACK_SHRINK);
    if (poll_.isClosed && leader) {
        auto* l = Gtk::make_managed<Gtk::Label>("Top choice");
        l->set_name("poll-top-choice");
        l->set_xalign(0);
        tile->pack_start(*l, Gtk::PACK_SHRINK);
    }
    if (shown && option.voterIds && !option.voterIds->empty())
        tile->pack_start(*pollVoterStack(*option.voterIds, label, 4), Gtk::PACK_SHRINK);
    if (poll_.isClosed && shown && !leader) tile->set_opacity(0.7);
    return tile;
}

Gtk::Widget* PollCard::footer() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    const platform::DateTime now = (clock_ ? *clock_ : platform::Clock::system()).now();
    auto* text = Gtk::make_managed<Gtk::Label>(pollFooterLabel(poll_, now));
    text->set_name("poll-footer");
    text->set_xalign(0);
    text->get_style_context()->add_class("dim-label");
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    auto button = [row](const char* label, const char* name, std::function<void()> onClick, bool filled = false) {
        auto* b = Gtk::make_managed<Gtk::Button>(label);
        b->set_name(name);
        if (filled) b->get_style_context()->add_class("suggested-action");
        else b->set_relief(Gtk::RELIEF_NONE);
        b->signal_clicked().connect(std::move(onClick));
        row->pack_start(*b, Gtk::PACK_SHRINK);
        return b;
    };
    if (busy_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("poll-busy");
        spinner->start();
        a11y::setName(*spinner, "Working");
        row->pack_start(*spinner, Gtk::PACK_SHRINK);
        return row;
    }
    if (changing_) {
        button("Remove vote", "poll-remove-vote", [this] { removeVote(); });
        button("Cancel", "poll-cancel-change", [this] { cancelChange(); });
    }
    if (poll_.allowsMultiple && selectable()) {
        auto* vote = button(changing_ ? "Update vote" : "Vote", "poll-vote", [this] { submitSelected(); }, true);
        vote->set_sensitive(!selected_.empty());
    }
    if (!selectable() && poll_.hasVoted() && !poll_.isClosed)
        button("Change vote", "poll-change-vote", [this] { startChange(); });
    return row;
}

}  // namespace quorvane
