#include <gdkmm/general.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "app/config/router/records/invites.h"
#include "app/models/enums/job_position.h"
#include "app/models/space/space_model.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/onboarding/about_you/about_you_controller.h"
#include "app/views/onboarding/about_you/about_you_steps.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/spaces/controller/spaces_mutations.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/widgets/space_tree_rows.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_avatar.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_overlays.h"
#include "platform/async/best_effort.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

constexpr std::size_t kFallbackBelow = 5;
constexpr std::size_t kSpacesOffered = 3;

// The first letters of the first two words, in capitals.
std::string clusterInitials(const std::string& name) {
    std::istringstream words(name);
    std::string word;
    std::string out;
    for (int i = 0; i < 2 && words >> word; ++i) out += static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return out;
}

std::string personTitle(const AboutYouSuggestion& s) {
    return s.credential && !s.credential->empty() ? s.name + ", " + *s.credential : s.name;
}

// The reason and the specialty; a position the backend names by its
// token reads as its label.
std::string personSubtitle(const AboutYouSuggestion& s) {
    std::string out = s.reasonLabel;
    if (s.specialty && !s.specialty->empty()) {
        const std::optional<JobPosition> known = JobPosition::tryParse(*s.specialty);
        out += (out.empty() ? "" : " · ") + (known ? std::string(known->label()) : *s.specialty);
    }
    return out;
}

// Five overlapping circles, the middle one larger; for the eye only.
class AvatarCluster : public Gtk::DrawingArea {
public:
    explicit AvatarCluster(std::vector<std::string> initials) : initials_(std::move(initials)) {
        set_size_request(-1, 72);
        a11y::exclude(*this);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        static const char* const kFills[] = {"primary_container", "secondary_container", "tertiary_container",
                                             "surface_container_high", "primary_container"};
        auto style = get_style_context();
        auto colour = [&](const char* name, double r, double g, double b) {
            Gdk::RGBA c;
            if (!style->lookup_color(name, c)) c.set_rgba(r, g, b, 1.0);
            return c;
        };
        const Gdk::RGBA ring = colour("surface", 1, 1, 1);
        const Gdk::RGBA ink = colour("on_surface", 0.1, 0.1, 0.1);
        const Gdk::RGBA muted = colour("on_surface_variant", 0.4, 0.4, 0.4);
        // Each circle takes 72% of its width, so neighbours overlap.
        double widths[5];
        double total = 0;
        for (int i = 0; i < 5; ++i) {
            const double outer = i == 2 ? 28 : 22;
            widths[i] = 2 * outer * (i == 4 ? 1.0 : 0.72);
            total += widths[i];
        }
        double x = (get_allocated_width() - total) / 2;
        const double cy = get_allocated_height() / 2.0;
        for (int i = 0; i < 5; ++i) {
            const double outer = i == 2 ? 28 : 22;
            const double inner = i == 2 ? 25 : 19;
            const double cx = x + outer;
            cr->arc(cx, cy, outer, 0, 2 * M_PI);
            Gdk::Cairo::set_source_rgba(cr, ring);
            cr->fill();
            cr->arc(cx, cy, inner, 0, 2 * M_PI);
            Gdk::Cairo::set_source_rgba(cr, colour(kFills[i], 0.8, 0.85, 0.95));
            cr->fill();
            const bool person = static_cast<std::size_t>(i) >= initials_.size();
            auto layout = create_pango_layout("");
            Pango::FontDescription font;
            if (person) {
                const auto [family, glyph] = MIcon::fontAndGlyph("person_outline");
                font.set_family(family);
                font.set_absolute_size(20 * PANGO_SCALE);
                layout->set_text(glyph);
            } else {
                font.set_weight(Pango::WEIGHT_SEMIBOLD);
                font.set_absolute_size((i == 2 ? 16 : 13) * PANGO_SCALE);
                layout->set_text(initials_[static_cast<std::size_t>(i)]);
            }
            layout->set_font_description(font);
            int w = 0, h = 0;
            layout->get_pixel_size(w, h);
            Gdk::Cairo::set_source_rgba(cr, person ? muted : ink);
            cr->move_to(cx - w / 2.0, cy - h / 2.0);
            layout->show_in_cairo_context(cr);
            x += widths[i];
        }
        return true;
    }

private:
    std::vector<std::string> initials_;
};

Gtk::Widget* avatarCluster(const std::vector<AboutYouSuggestion>& list) {
    std::vector<std::string> initials;
    for (std::size_t i = 0; i < list.size() && i < 5; ++i) initials.push_back(clusterInitials(list[i].name));
    return Gtk::make_managed<AvatarCluster>(std::move(initials));
}

}  // namespace

std::string aboutYouFollowKey(const std::string& memberId) { return "aboutYou.follow." + memberId; }

PeopleStep::PeopleStep(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    a11y::setKey(*this, "aboutYou.peopleStep");
    pack_start(content_, Gtk::PACK_SHRINK);
    platform::ProviderBinding::watch(*this, container_, aboutYouControllerProvider,
                                     lifetime_.guard([this](const AboutYouState& s) { onState(s); }));
    platform::ProviderBinding::watch(
        *this, container_, aboutYouSuggestionsProvider,
        lifetime_.guard([this](const platform::AsyncValue<std::vector<AboutYouSuggestion>>& v) { onSuggestions(v); }));
}

PeopleStep::~PeopleStep() {
    fallbackLifetime_.end();
    lifetime_.end();
}

std::shared_ptr<AboutYouController> PeopleStep::controller() {
    return platform::notifier(container_, aboutYouControllerProvider);
}

void PeopleStep::message(const std::string& text) {
    if (auto* host = platform::SnackbarHost::of(*this)) {
        platform::SnackbarOptions options;
        options.message = text;
        options.duration = std::chrono::seconds(4);
        host->showSnackbar(std::move(options));
    }
}

void PeopleStep::onSuggestions(const platform::AsyncValue<std::vector<AboutYouSuggestion>>& value) {
    std::optional<std::vector<AboutYouSuggestion>> next;
    if (const auto* list = value.valueOrNull()) next = *list;
    else if (value.hasError()) next = std::vector<AboutYouSuggestion>{};
    if (next == suggestions_ && content_.get_children().size() > 0) return;
    suggestions_ = std::move(next);
    rebuild();
}

void PeopleStep::onState(const AboutYouState& s) {
    followed_ = s.followed;
    discoverable_ = s.discoverable;
    for (auto& [id, entry] : followButtons_) {
        auto& [button, person] = entry;
        const bool following = followed_.count(id) > 0;
        static_cast<Gtk::Label*>(button->get_child())->set_text(following ? "Following" : "Follow");
        auto style = button->get_style_context();
        style->remove_class(following ? "tonal" : "outlined");
        style->add_class(following ? "outlined" : "tonal");
        button->set_sensitive(!following);
        a11y::setName(*button, (following ? "Following " : "Follow ") + person);
    }
    if (findable_) {
        updating_ = true;
        findable_->set_active(discoverable_);
        findable_->set_sensitive(!discoverable_ && !findableBusy_);
        updating_ = false;
    }
    if (findableNote_) findableNote_->set_visible(discoverable_);
}

void PeopleStep::rebuild() {
    followButtons_.clear();
    findable_ = nullptr;
    findableNote_ = nullptr;
    fallbackLifetime_.renew();
    fallback_ = nullptr;
    spaceRows_ = nullptr;
    spaceRowsById_.clear();
    picked_.reset();
    joined_.clear();
    busy_.clear();
    for (Gtk::Widget* child : content_.get_children()) content_.remove(*child);
    if (!suggestions_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_margin_top(48);
        spinner->set_margin_bottom(48);
        a11y::setName(*spinner, "Loading suggestions");
        spinner->start();
        content_.pack_start(*spinner, Gtk::PACK_SHRINK);
        content_.show_all();
        return;
    }
    const std::vector<AboutYouSuggestion>& list = *suggestions_;
    content_.pack_start(*avatarCluster(list), Gtk::PACK_SHRINK);

    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    card->get_style_context()->add_class("about-you-findable");
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* heading = aboutYouText("Let colleagues find you.", "about-you-row-label");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    texts->pack_start(*heading, Gtk::PACK_SHRINK);
    texts->pack_start(
        *aboutYouText("Your name, photo, school and city appear to other members. Never your email, phone or NPI.",
                      "about-you-muted"),
        Gtk::PACK_SHRINK);
    findableNote_ = aboutYouText("You can change this in Settings.", "about-you-muted");
    findableNote_->set_no_show_all(true);
    texts->pack_start(*findableNote_, Gtk::PACK_SHRINK);
    card->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    findable_ = Gtk::make_managed<Gtk::Switch>();
    findable_->set_valign(Gtk::ALIGN_CENTER);
    a11y::setKey(*findable_, "aboutYou.findableSwitch");
    a11y::setName(*findable_, "Make me findable");
    findable_->property_active().signal_changed().connect(lifetime_.guard([this] {
        if (updating_) return;
        if (findable_->get_active() && !discoverable_) makeFindable();
    }));
    card->pack_start(*findable_, Gtk::PACK_SHRINK);
    content_.pack_start(*card, Gtk::PACK_SHRINK);

    if (!list.empty()) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        box->get_style_context()->add_class("about-you-people-box");
        bool first = true;
        for (const AboutYouSuggestion& s : list) {
            if (!first) box->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
            first = false;
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            row->set_margin_start(12);
            row->set_margin_end(12);
            row->set_margin_top(8);
            row->set_margin_bottom(8);
            // The photo when there is one (its initials until it arrives or when it fails).
            Gtk::Widget* avatar = nullptr;
            if (s.photoUrl && !s.photoUrl->empty()) {
                CachedImageParams photo;
                photo.imageUrl = *s.photoUrl;
                photo.radius = 20;
                photo.avatarSeed = s.id;
                photo.avatarInitials = MAvatar::initialsFor(s.name);
                photo.excludeFromSemantics = true;
                avatar = Gtk::make_managed<CachedImage>(std::move(photo));
            } else {
                avatar = Gtk::make_managed<MAvatar>(MAvatar::Params{.name = s.name, .size = 40, .excludeSemantics = true});
            }
            avatar->set_valign(Gtk::ALIGN_CENTER);
            row->pack_start(*avatar, Gtk::PACK_SHRINK);
            auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            lines->set_valign(Gtk::ALIGN_CENTER);
            lines->pack_start(*aboutYouText(personTitle(s), "about-you-row-label"), Gtk::PACK_SHRINK);
            const std::string subtitle = personSubtitle(s);
            if (!subtitle.empty()) lines->pack_start(*aboutYouText(subtitle, "about-you-small-muted"), Gtk::PACK_SHRINK);
            row->pack_start(*lines, Gtk::PACK_EXPAND_WIDGET);
            auto* follow = Gtk::make_managed<Gtk::Button>();
            auto* label = Gtk::make_managed<Gtk::Label>("Follow");
            follow->add(*label);
            follow->get_style_context()->add_class("about-you-follow");
            follow->set_size_request(96, 48);
            follow->set_valign(Gtk::ALIGN_CENTER);
            a11y::setKey(*follow, aboutYouFollowKey(s.id));
            const AboutYouSuggestion suggestion = s;
            follow->signal_clicked().connect(lifetime_.guard([this, suggestion] {
                platform::WidgetWatch watch(*this);
                auto following = controller()->follow(suggestion);
                following.onResult([this, watch, alive = lifetime_.token()](const bool* ok, std::exception_ptr) {
                    if (!alive || !watch.get()) return;
                    if (!ok || !*ok) message("We couldn't follow them. Try again.");
                });
                following.ignore();
            }));
            followButtons_[s.id] = {follow, s.name};
            row->pack_end(*follow, Gtk::PACK_SHRINK);
            box->pack_start(*row, Gtk::PACK_SHRINK);
        }
        content_.pack_start(*box, Gtk::PACK_SHRINK);
    }
    if (list.size() < kFallbackBelow) buildFallback();
    content_.show_all();
    onState(platform::read(container_, aboutYouControllerProvider));
}

void PeopleStep::makeFindable() {
    if (findableBusy_ || discoverable_) return;
    findableBusy_ = true;
    onState(platform::read(container_, aboutYouControllerProvider));
    platform::WidgetWatch watch(*this);
    auto enabling = controller()->makeFindable();
    enabling.onResult([this, watch, alive = lifetime_.token()](const bool* ok, std::exception_ptr) {
        if (!alive || !watch.get()) return;
        findableBusy_ = false;
        onState(platform::read(container_, aboutYouControllerProvider));
        if (!ok || !*ok) message("We couldn't change that. You can try again in Settings.");
    });
    enabling.ignore();
}

void PeopleStep::buildFallback() {
    fallback_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    a11y::setKey(*fallback_, "aboutYou.peopleFallback");
    spaceRows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    fallback_->pack_start(*spaceRows_, Gtk::PACK_SHRINK);
    fallback_->pack_start(*aboutYouText("Not many people here yet. Bring your colleagues.", "about-you-muted"),
                          Gtk::PACK_SHRINK);
    auto* invite = Gtk::make_managed<Gtk::Button>();
    auto* inviteRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* inviteIcon = Gtk::make_managed<MIcon>("person_add_outlined", 18);
    a11y::exclude(*inviteIcon);
    inviteRow->pack_start(*inviteIcon, Gtk::PACK_SHRINK);
    inviteRow->pack_start(*Gtk::make_managed<Gtk::Label>("Invite colleagues"), Gtk::PACK_SHRINK);
    invite->add(*inviteRow);
    invite->get_style_context()->add_class("about-you-outlined-button");
    invite->set_size_request(48, 48);
    invite->set_halign(Gtk::ALIGN_START);
    a11y::setKey(*invite, "aboutYou.inviteColleagues");
    a11y::setName(*invite, "Invite colleagues");
    invite->signal_clicked().connect([this] {
        if (platform::Router* router = platform::routerOf(*this)) CreateInvitePageRoute{}.push(*router).ignore();
    });
    fallback_->pack_start(*invite, Gtk::PACK_SHRINK);
    content_.pack_start(*fallback_, Gtk::PACK_SHRINK);
    platform::ProviderBinding::watch(
        *fallback_, container_, discoverSpacesProvider,
        fallbackLifetime_.guard([this](const std::vector<SpaceModel>& spaces) { onDiscover(spaces); }));
}

void PeopleStep::onDiscover(const std::vector<SpaceModel>& spaces) {
    // Picked once, the first time Discover has spaces, and kept.
    if (picked_ || spaces.empty()) return;
    std::string me;
    platform::bestEffort("member id", [&] { me = platform::read(container_, currentUserIdProvider).value_or(""); });
    picked_.emplace();
    for (const SpaceModel& space : spaces) {
        if (picked_->size() >= kSpacesOffered) break;
        if (canSelfJoinFromDiscover(space) && !space.viewerIsMember(me)) picked_->emplace_back(space.id, space.name);
    }
    if (picked_->empty()) return;
    spaceRows_->pack_start(*Gtk::make_managed<AboutYouLabel>("Spaces to join"), Gtk::PACK_SHRINK);
    for (const auto& [id, name] : *picked_) {
        auto* row = Gtk::make_managed<AboutYouChoiceRow>(
            name, "groups_outlined", false,
            fallbackLifetime_.guard([this, id = id, name = name] { toggleSpace(id, name); }));
        a11y::setKey(*row, "aboutYou.space." + id);
        spaceRowsById_[id] = row;
        spaceRows_->pack_start(*row, Gtk::PACK_SHRINK);
    }
    spaceRows_->show_all();
}

std::vector<std::string> PeopleStep::pickedSpaces() const {
    std::vector<std::string> out;
    if (picked_)
        for (const auto& [id, name] : *picked_) out.push_back(id);
    return out;
}

void PeopleStep::toggleSpace(const std::string& id, const std::string& name) {
    if (busy_.count(id)) return;
    const bool join = !joined_.count(id);
    busy_.insert(id);
    if (join) joined_.insert(id);
    else joined_.erase(id);
    if (auto it = spaceRowsById_.find(id); it != spaceRowsById_.end()) it->second->setSelected(join);
    platform::WidgetWatch watch(*this);
    auto done = fallbackLifetime_.guard([this, watch, id, name, join](bool ok) {
        if (!watch.get()) return;
        busy_.erase(id);
        if (!ok) {
            if (join) joined_.erase(id);
            else joined_.insert(id);
            showMToast(*this, std::string(join ? "Couldn't join " : "Couldn't leave ") + name + ". Try again.",
                       MToastTone::error);
        }
        if (auto it = spaceRowsById_.find(id); it != spaceRowsById_.end()) it->second->setSelected(joined_.count(id) > 0);
    });
    std::shared_ptr<SpacesMutations> spaces;
    platform::bestEffort("space mutations", [&] { spaces = platform::notifier(container_, spacesMutationsProvider); });
    if (!spaces) {
        done(false);
        return;
    }
    if (join) {
        auto joining = spaces->joinSpace(id);
        joining.onResult([done](const std::optional<SpaceJoinOutcome>* outcome, std::exception_ptr) mutable {
            // Only a join the space took counts; a request waits for others.
            done(outcome && *outcome && **outcome == SpaceJoinOutcome::joined);
        });
        joining.ignore();
    } else {
        auto leaving = spaces->leaveSpace(id);
        leaving.onResult([done](const std::optional<std::string>* error, std::exception_ptr) mutable {
            done(error && !*error);
        });
        leaving.ignore();
    }
}

}  // namespace quorvane
