#include "app/views/profile/widgets/career/career_section.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/organization/organization_repository.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/profile/widgets/career/career_map_view.h"
#include "app/views/shared/providers/membership_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/app_shimmer.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/selection_controls.h"

namespace quorvane {

namespace {

constexpr const char* kUpdateFailed = "Could not update your timeline.";

void careerClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) box.remove(*child);
}

const char* careerModeId(CareerViewMode mode) { return mode == CareerViewMode::map ? "map" : "timeline"; }

}  // namespace

const platform::Provider<const platform::Clock*> careerClockProvider(
    "careerClockProvider", [](platform::Ref) { return &platform::Clock::system(); });

CareerSectionBody::CareerSectionBody(platform::ProviderContainer& container, Params params, const platform::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) {
    set_name("career-section-body");
    set_hexpand(true);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<span weight='600' size='large'>Career</span>");
    title->set_xalign(0);
    a11y::setRole(*title, ATK_ROLE_HEADING);
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto onModeChanged = params.onModeChanged;
    auto* segments = Gtk::make_managed<platform::SegmentedControl>(platform::SegmentedControl::Params{
        .segments = {{"timeline", "Timeline"}, {"map", "Map"}},
        .selected = careerModeId(params.mode),
        .accessibleName = "Career view",
        .showCheckmark = false,
        .minSegmentWidth = 48,
        .minHeight = 36,
        .onChanged =
            [onModeChanged](const std::string& id) {
                if (onModeChanged) onModeChanged(id == "map" ? CareerViewMode::map : CareerViewMode::timeline);
            },
    });
    segments->set_name("career-mode");
    segments->set_valign(Gtk::ALIGN_CENTER);
    header->pack_end(*segments, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);
    if (params.mode == CareerViewMode::timeline) {
        pack_start(*Gtk::make_managed<CareerTimelineView>(
                       CareerTimelineView::Params{std::move(params.timeline), std::move(params.places), params.canEdit,
                                                  std::move(params.onRowAction)},
                       clock),
                   Gtk::PACK_SHRINK);
    } else {
        pack_start(*Gtk::make_managed<CareerMapView>(container, params.timeline.entries, std::move(params.places),
                                                     params.canEdit),
                   Gtk::PACK_SHRINK);
    }
    show_all();
}

CareerSection::CareerSection(platform::ProviderContainer& container, std::string userId, bool canEdit)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), userId_(std::move(userId)), canEdit_(canEdit) {
    set_name("career-section");
    set_hexpand(true);
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, careerTimelineDataProvider(userId_),
                                     [this, alive](const platform::AsyncValue<CareerTimelineData>& next) {
                                         if (!alive) return;
                                         data_ = next;
                                         render();
                                     });
}

CareerSection::~CareerSection() { lifetime_.end(); }

void CareerSection::render() {
    careerClear(*this);
    const CareerTimelineData* data = data_.valueOrNull();
    if (!data) {
        if (data_.isLoading()) {
            auto* shimmer = Gtk::make_managed<AppTextShimmer>();
            shimmer->set_name("career-loading");
            pack_start(*shimmer, Gtk::PACK_SHRINK);
            shimmer->show_all();
        }
        // A failed read shows nothing.
        return;
    }
    const platform::Clock& clock = *platform::read(container_, careerClockProvider);
    CareerTimeline timeline = buildCareerTimeline(data->memberships, data->places, clock);
    if (timeline.isEmpty() && !(canEdit_ && !timeline.hiddenMemberships.empty())) return;
    auto alive = lifetime_.token();
    CareerSectionBody::Params params{std::move(timeline), data->places, canEdit_, mode_, {}, {}};
    params.onModeChanged = [this, alive](CareerViewMode mode) {
        if (!alive || mode == mode_) return;
        mode_ = mode;
        // Leave the segment's own signal before its row is rebuilt.
        Glib::signal_idle().connect_once([this, alive] {
            if (alive) render();
        });
    };
    if (canEdit_)
        params.onRowAction = [this, alive](CareerRowAction action, std::vector<OrganizationMembershipModel> ms) {
            if (!alive) return platform::Future<void>::ready({});
            return handleRowAction(action, std::move(ms));
        };
    pack_start(*Gtk::make_managed<CareerSectionBody>(container_, std::move(params), clock), Gtk::PACK_SHRINK);
}

platform::Future<void> CareerSection::handleRowAction(CareerRowAction action,
                                                      std::vector<OrganizationMembershipModel> memberships) {
    auto alive = lifetime_.token();
    platform::ProviderContainer& container = container_;
    const std::string userId = userId_;
    const std::optional<std::string> signedIn = platform::read(container, currentUserIdProvider);
    std::shared_ptr<OrganizationRepository> repository = platform::read(container, organizationRepositoryProvider);
    const CareerChoice choice =
        action == CareerRowAction::hide || action == CareerRowAction::show ? CareerChoice::displayOnProfile
                                                                           : CareerChoice::timelineShowSeparately;
    const bool value = action == CareerRowAction::show || action == CareerRowAction::showSeparately;
    // Once another member has signed in, nothing more goes out for this one
    // and nothing of theirs is shown.
    auto sameMember = [&container, signedIn] { return platform::read(container, currentUserIdProvider) == signedIn; };
    std::exception_ptr failure;
    for (const auto& m : memberships) {
        if (!sameMember()) co_return;
        try {
            MembershipChange change;
            (choice == CareerChoice::displayOnProfile ? change.displayOnProfile : change.timelineShowSeparately) = value;
            auto sending = repository->updateMemberV2(m.id, userId, std::move(change));
            co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    if (!sameMember()) co_return;
    if (failure) {
        logUiError(failure, "CareerSection.handleRowAction");
        if (alive) {
            WidgetSnackBarContext context(*this);
            SnackBarMessenger::_showSemanticSnackBar(context, kUpdateFailed, SnackBarColor::danger,
                                                     std::chrono::milliseconds(4000));
        }
    }
    // Also after a failure part-way: the updates that did go through are on
    // the server, so the section shows what it now holds.
    platform::invalidate(container, userMembershipsProvider);
    platform::invalidate(container, userMembershipsGroupedProvider(userId));
}

}  // namespace quorvane
