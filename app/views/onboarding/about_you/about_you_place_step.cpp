#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <array>

#include "app/views/onboarding/about_you/about_you_api.h"
#include "app/views/onboarding/about_you/about_you_controller.h"
#include "app/views/onboarding/about_you/about_you_steps.h"
#include "app/views/onboarding/pms_handoff_link.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr std::array<const char*, 56> kStateCodes = {
    "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "DC", "FL", "GA", "HI", "ID", "IL", "IN", "IA", "KS", "KY", "LA",
    "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR",
    "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY", "PR", "GU", "VI", "AS", "MP"};

constexpr auto kPlaceDebounce = std::chrono::milliseconds(300);

struct PlaceKindSpec {
    PlaceKind kind;
    const char* name;
    const char* heading;
    const char* icon;
};

const PlaceKindSpec kPlaceKinds[] = {
    {PlaceKind::practice, "practice", "Practices", "storefront_outlined"},
    {PlaceKind::school, "school", "Schools", "school_outlined"},
    {PlaceKind::studyClub, "studyClub", "Study clubs", "groups_outlined"},
};

const char* placeKindName(PlaceKind kind) {
    for (const PlaceKindSpec& k : kPlaceKinds)
        if (k.kind == kind) return k.name;
    return "practice";
}

std::string placeRowLabel(const PlaceHit& hit) {
    return hit.detail && !hit.detail->empty() ? hit.name + ", " + *hit.detail : hit.name;
}

// A chosen place: its name and a remove button.
Gtk::Widget* chosenPlaceChip(const PlaceHit& place, std::function<void()> remove) {
    auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    chip->get_style_context()->add_class("about-you-place-chip");
    a11y::setKey(*chip, std::string("aboutYou.place.") + placeKindName(place.kind) + "." + place.id);
    auto* name = Gtk::make_managed<Gtk::Label>();
    name->set_text(place.name);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_max_width_chars(32);
    chip->pack_start(*name, Gtk::PACK_SHRINK);
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
    close->set_tooltip_text("Remove " + place.name);
    a11y::setName(*close, "Remove " + place.name);
    close->signal_clicked().connect([remove] { remove(); });
    chip->pack_start(*close, Gtk::PACK_SHRINK);
    return chip;
}

}  // namespace

PlaceStep::PlaceStep(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container) {
    a11y::setKey(*this, "aboutYou.placeStep");
    pack_start(*aboutYouText("State", "about-you-field-label"), Gtk::PACK_SHRINK);
    for (const char* code : kStateCodes) state_.append(code);
    a11y::setKey(state_, "aboutYou.state");
    nameAboutYouDropDown(state_, "State");
    state_.signal_changed().connect(lifetime_.guard([this] {
        const int i = state_.get_active_row_number();
        if (updating_ || i < 0) return;
        controller()->setStateCode(kStateCodes[static_cast<std::size_t>(i)]);
    }));
    pack_start(state_, Gtk::PACK_SHRINK);

    pack_start(*aboutYouText("Your practice, school or study club", "about-you-field-label"), Gtk::PACK_SHRINK);
    a11y::setKey(search_, "aboutYou.placeSearch");
    a11y::setName(search_, "Your practice, school or study club");
    search_.set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    a11y::nameEntryIcon(search_, "Search");
    search_.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
    search_.signal_changed().connect(lifetime_.guard([this] { onText(); }));
    pack_start(search_, Gtk::PACK_SHRINK);

    pack_start(chips_, Gtk::PACK_SHRINK);
    progress_.get_style_context()->add_class("about-you-thin-progress");
    a11y::setName(progress_, "Searching");
    progress_.set_no_show_all(true);
    pack_start(progress_, Gtk::PACK_SHRINK);
    pack_start(groups_, Gtk::PACK_SHRINK);
    noMatches_.set_text("No matches.");
    noMatches_.set_xalign(0);
    noMatches_.get_style_context()->add_class("about-you-muted");
    noMatches_.set_no_show_all(true);
    pack_start(noMatches_, Gtk::PACK_SHRINK);
    pack_start(footer_, Gtk::PACK_SHRINK);
    show_all_children();
    platform::ProviderBinding::watch(*this, container_, aboutYouControllerProvider,
                                     lifetime_.guard([this](const AboutYouState& s) { update(s); }));
}

PlaceStep::~PlaceStep() {
    debounce_.cancel();
    lifetime_.end();
}

std::shared_ptr<AboutYouController> PlaceStep::controller() {
    return platform::notifier(container_, aboutYouControllerProvider);
}

void PlaceStep::onText() {
    debounce_.cancel();
    const std::string text = search_.get_text();
    if (platform::asciiTrim(text).empty()) {
        // Drops the answer of any search still running.
        ++generation_;
        results_.clear();
        resultsChanged_ = true;
        searched_ = false;
        searching_ = false;
        redraw();
        return;
    }
    platform::EventLoop* loop = platform::EventLoop::currentOrNull();
    if (!loop) return;
    debounce_ = loop->postDelayed(kPlaceDebounce, lifetime_.guard([this, text] { search(text); }));
}

void PlaceStep::search(std::string text) {
    const int mine = ++generation_;
    searching_ = true;
    redraw();
    std::shared_ptr<AboutYouApi> api;
    platform::bestEffort("place search", [&] { api = platform::read(container_, aboutYouApiProvider); });
    auto finish = lifetime_.guard([this, mine](std::vector<PlaceHit> hits) {
        if (mine != generation_) return;
        results_ = std::move(hits);
        resultsChanged_ = true;
        searched_ = true;
        searching_ = false;
        redraw();
    });
    if (!api) {
        finish(std::vector<PlaceHit>{});
        return;
    }
    platform::Future<std::vector<PlaceHit>> answer;
    try {
        answer = api->searchPlaces(std::move(text));
    } catch (...) {
        platform::noteIgnoredFailure("place search", std::current_exception());
        finish(std::vector<PlaceHit>{});
        return;
    }
    answer.onResult([finish](const std::vector<PlaceHit>* hits, std::exception_ptr) mutable {
        // A failure on the way shows as no hits.
        finish(hits ? *hits : std::vector<PlaceHit>{});
    });
    answer.ignore();
}

void PlaceStep::update(const AboutYouState& s) {
    latest_ = s;
    updating_ = true;
    int index = -1;
    if (s.stateCode)
        for (std::size_t i = 0; i < kStateCodes.size(); ++i)
            if (*s.stateCode == kStateCodes[i]) index = static_cast<int>(i);
    if (state_.get_active_row_number() != index) state_.set_active(index);
    updating_ = false;
    redraw();
}

void PlaceStep::redraw() {
    const AboutYouState& s = latest_;
    platform::ProviderContainer* container = &container_;
    for (Gtk::Widget* child : chips_.get_children()) chips_.remove(*child);
    if (!s.places.empty()) {
        auto* row = Gtk::make_managed<platform::ChipRow>(8, 8);
        for (const PlaceHit& place : s.places)
            row->append(*chosenPlaceChip(place, [container, place] {
                platform::notifier(*container, aboutYouControllerProvider)->removePlace(place);
            }));
        chips_.pack_start(*row, Gtk::PACK_SHRINK);
        chips_.show_all();
    }
    progress_.set_visible(searching_);
    if (searching_) progress_.pulse();
    if (resultsChanged_) {
        resultsChanged_ = false;
        resultRows_.clear();
        for (Gtk::Widget* child : groups_.get_children()) groups_.remove(*child);
        for (const PlaceKindSpec& kind : kPlaceKinds) {
            std::vector<const PlaceHit*> hits;
            for (const PlaceHit& h : results_)
                if (h.kind == kind.kind) hits.push_back(&h);
            if (hits.empty()) continue;
            groups_.pack_start(*Gtk::make_managed<AboutYouLabel>(kind.heading), Gtk::PACK_SHRINK);
            for (const PlaceHit* h : hits) {
                const PlaceHit hit = *h;
                auto* row = Gtk::make_managed<AboutYouChoiceRow>(placeRowLabel(hit), kind.icon, false, [container, hit] {
                    auto c = platform::notifier(*container, aboutYouControllerProvider);
                    const std::vector<PlaceHit>& chosen = c->state().places;
                    if (std::find(chosen.begin(), chosen.end(), hit) != chosen.end()) c->removePlace(hit);
                    else c->addPlace(hit);
                });
                a11y::setKey(*row, std::string("aboutYou.result.") + kind.name + "." + hit.id);
                resultRows_.emplace_back(hit, row);
                groups_.pack_start(*row, Gtk::PACK_SHRINK);
            }
        }
        groups_.show_all();
    }
    for (auto& [hit, row] : resultRows_)
        row->setSelected(std::find(s.places.begin(), s.places.end(), hit) != s.places.end());
    noMatches_.set_visible(searched_ && results_.empty() && !searching_);
    for (Gtk::Widget* child : footer_.get_children()) footer_.remove(*child);
    if (searched_ || s.places.empty()) {
        const bool manager = s.has(ProfessionalRole::practiceOwner) || s.has(ProfessionalRole::officeManager);
        bool linked = false;
        platform::bestEffort("hand-off link", [&] {
            linked = pmsHandoffUri(PmsHandoffReason::role, platform::read(container_, pmsHandoffUrlProvider)).has_value();
        });
        if (manager && linked)
            footer_.pack_start(*Gtk::make_managed<PmsHandoffLink>(container_, "Not listed? Set up your practice",
                                                                  PmsHandoffReason::role),
                               Gtk::PACK_SHRINK);
        else
            footer_.pack_start(*aboutYouText("Not listed? Add it later.", "about-you-muted"), Gtk::PACK_SHRINK);
        footer_.show_all();
    }
}

}  // namespace quorvane
