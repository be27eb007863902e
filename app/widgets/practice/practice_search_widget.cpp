#include "app/widgets/practice/practice_search_widget.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <iostream>

#include "app/providers/organization/membership_controller.h"
#include "app/providers/practice/practice_search_controller.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/widgets/practice/location_scope_selector.h"
#include "app/widgets/practice/relationship_type_selector.h"
#include "app/widgets/practice/practice_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_overlays.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Label* searchText(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

std::string searchTrimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

Gtk::Widget* relationBadge(const OrganizationMembershipModel& m) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    row->get_style_context()->add_class("npi-chip");
    row->pack_start(*Gtk::make_managed<MIcon>(m.isCurrentAndActive() ? "check_circle" : "history", 14), Gtk::PACK_SHRINK);
    row->pack_start(*searchText(membershipRelationLine(m)), Gtk::PACK_SHRINK);
    return row;
}

}  // namespace

PracticeSearchWidget::PracticeSearchWidget(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container), params_(std::move(params)) {
    set_name("practice-search");
    ensurePracticeStyles();
    pack_start(*searchText("Search for your practice"), Gtk::PACK_SHRINK);
    field_.set_name("practice-search-field");
    field_.set_placeholder_text("Enter practice name or location");
    field_.set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    a11y::nameEntryIcon(field_, "Search");
    field_.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
    a11y::setName(field_, "Search for your practice");
    field_.signal_changed().connect(lifetime_.guard([this] { onTextChanged(); }));
    // The keyboard's search action searches at once; a pending timer still fires.
    field_.signal_activate().connect(lifetime_.guard([this] { performSearch(field_.get_text()); }));
    field_.signal_icon_release().connect(
        lifetime_.guard([this](Gtk::EntryIconPosition pos, const GdkEventButton*) {
            if (pos == Gtk::ENTRY_ICON_SECONDARY) clearField();
        }));
    pack_start(field_, Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    results_.set_name("practice-search-results");
    scroller->add(results_);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    platform::ProviderBinding::watch(*this, container_, practiceSearchControllerProvider,
                                     lifetime_.guard([this](const platform::AsyncValue<PracticeSearchResults>& v) {
                                         answer_ = v;
                                         showResults();
                                     }));
    // Watched while the picker lives, so a change it makes reloads the lists.
    platform::ProviderBinding::watch(*this, container_, membershipControllerProvider, [](const auto&) {});
    platform::ProviderBinding::watch(
        *this, container_, userPracticeMembershipsProvider,
        lifetime_.guard([this](const platform::AsyncValue<std::vector<OrganizationMembershipModel>>& v) {
            // Loading or failed: rows show without relationships.
            memberships_ = v.hasValue() ? *v.value() : std::vector<OrganizationMembershipModel>{};
            showResults();
        }));
    show_all();
}

PracticeSearchWidget::~PracticeSearchWidget() {
    debounce_.cancel();
    lifetime_.end();
}

void PracticeSearchWidget::onTextChanged() {
    const std::string text = field_.get_text();
    if (text.empty()) field_.unset_icon(Gtk::ENTRY_ICON_SECONDARY);
    else {
        field_.set_icon_from_icon_name("edit-clear-symbolic", Gtk::ENTRY_ICON_SECONDARY);
        field_.set_icon_tooltip_text("Clear search", Gtk::ENTRY_ICON_SECONDARY);
    }
    debounce_.cancel();
    platform::WidgetLifetime::Token alive = lifetime_.token();
    debounce_ = platform::EventLoop::current().postDelayed(std::chrono::milliseconds(500), [this, alive, text] {
        if (alive.alive()) performSearch(text);
    });
}

void PracticeSearchWidget::clearField() {
    debounce_.cancel();
    field_.set_text("");
    debounce_.cancel();
    platform::notifier(container_, practiceSearchControllerProvider)->clearSearch();
    searching_ = false;
    showResults();
}

void PracticeSearchWidget::performSearch(const std::string& text) {
    auto controller = platform::notifier(container_, practiceSearchControllerProvider);
    const std::string query = searchTrimmed(text);
    if (query.empty()) {
        controller->clearSearch();
        searching_ = false;
        showResults();
        return;
    }
    searching_ = true;
    auto running = controller->searchPractices(query);
    platform::WidgetLifetime::Token alive = lifetime_.token();
    running.onResult([this, alive](const std::monostate*, std::exception_ptr) {
        if (!alive.alive()) return;
        searching_ = false;
        showResults();
    });
}

void PracticeSearchWidget::showResults() {
    for (Gtk::Widget* old : results_.get_children()) results_.remove(*old);
    if (!answer_ || answer_->isLoading()) {
        if (answer_) {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_name("practice-search-loading");
            a11y::setName(*spinner, "Searching practices");
            spinner->start();
            results_.pack_start(*spinner, Gtk::PACK_SHRINK);
        }
    } else if (answer_->hasError()) {
        auto* failed = Gtk::make_managed<MErrorState>(MErrorState::Params{
            .title = "Error searching practices",
            .message = std::string("Please try again with a different search term."),
            .onRetry = lifetime_.guard([this] { performSearch(field_.get_text()); }),
            .compact = true});
        failed->set_name("practice-search-error");
        results_.pack_start(*failed, Gtk::PACK_SHRINK);
    } else if (const PracticeSearchResults* answer = answer_->valueOrNull(); answer && !answer->hasResults()) {
        if (!field_.get_text().empty() && !searching_) {
            auto* empty = Gtk::make_managed<MEmptyState>(MEmptyState::Params{
                .title = "No practices found",
                .message = std::string("Try a different search term, such as the practice name or city."),
                .icon = std::string("business_center"),
                .compact = true});
            empty->set_name("practice-search-empty");
            results_.pack_start(*empty, Gtk::PACK_SHRINK);
        }
    } else if (answer) {
        std::vector<UnifiedPracticeItem> rows = mergePracticeRows(*answer, memberships_);
        auto* header = searchText(practiceResultsHeader(rows.size()), "dim-label");
        header->set_name("practice-search-count");
        results_.pack_start(*header, Gtk::PACK_SHRINK);
        for (const PracticeRowGroup& group : groupPracticeRows(std::move(rows)))
            results_.pack_start(group.rows.size() == 1 ? *practiceTile(group.rows[0]) : *multiLocationGroup(group),
                                Gtk::PACK_SHRINK);
    }
    results_.show_all();
}

Gtk::Widget* PracticeSearchWidget::practiceTile(const UnifiedPracticeItem& row) {
    auto* card = Gtk::make_managed<Gtk::Button>();
    card->set_relief(Gtk::RELIEF_NONE);
    card->set_name("practice-row-" + row.id);
    card->get_style_context()->add_class(row.existingRelationship ? "practice-option-selected" : "practice-option");
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    body->pack_start(*Gtk::make_managed<MIcon>("business", 22), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* name = searchText(row.name, "text-title-small");
    name->set_line_wrap(false);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    std::string composed = row.name;
    const std::string summary = row.locationSummary();
    if (!summary.empty()) {
        texts->pack_start(*searchText(summary, "dim-label"), Gtk::PACK_SHRINK);
        composed += ", " + summary;
    }
    if (row.existingRelationship) {
        texts->pack_start(*relationBadge(*row.existingRelationship), Gtk::PACK_SHRINK);
        composed += ", " + membershipRelationLine(*row.existingRelationship);
    }
    body->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    body->pack_end(*searchText(row.existingRelationship ? "View" : "Add", "practice-row-action"), Gtk::PACK_SHRINK);
    card->add(*body);
    a11y::setName(*card, composed + (row.existingRelationship ? ". View" : ". Add"));
    UnifiedPracticeItem copy = row;
    card->signal_clicked().connect(lifetime_.guard([this, copy] { tapRow(copy); }));
    return card;
}

Gtk::Widget* PracticeSearchWidget::locationTile(const UnifiedPracticeItem& row) {
    auto* tile = Gtk::make_managed<Gtk::Button>();
    tile->set_relief(Gtk::RELIEF_NONE);
    tile->set_name("practice-location-" + row.id);
    tile->set_margin_start(24);
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    body->pack_start(*Gtk::make_managed<MIcon>("place", 18), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    std::string title = row.locationSummary();
    if (title.empty()) title = row.formattedAddress.value_or("");
    if (title.empty()) title = "Location";
    auto* titleLabel = searchText(title);
    titleLabel->set_lines(2);
    titleLabel->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*titleLabel, Gtk::PACK_SHRINK);
    std::string composed = title;
    if (row.existingRelationship) {
        texts->pack_start(*searchText(membershipRelationLine(*row.existingRelationship), "dim-label"), Gtk::PACK_SHRINK);
        composed += ", " + membershipRelationLine(*row.existingRelationship);
    }
    body->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    body->pack_end(*searchText(row.existingRelationship ? "View" : "Add", "practice-row-action"), Gtk::PACK_SHRINK);
    tile->add(*body);
    a11y::setName(*tile, composed + (row.existingRelationship ? ". View" : ". Add"));
    UnifiedPracticeItem copy = row;
    tile->signal_clicked().connect(lifetime_.guard([this, copy] { tapRow(copy); }));
    return tile;
}

Gtk::Widget* PracticeSearchWidget::multiLocationGroup(const PracticeRowGroup& group) {
    const PracticeGroupSummary s = summarizePracticeGroup(group);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    box->set_name("practice-group-" + group.name);
    box->get_style_context()->add_class("npi-card");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    head->pack_start(*Gtk::make_managed<MIcon>("business", 22), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*searchText(group.name, "text-title-small"), Gtk::PACK_SHRINK);
    auto* subtitle = searchText(s.subtitle, "dim-label");
    subtitle->set_name("practice-group-subtitle");
    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    head->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* expander = Gtk::make_managed<Gtk::Expander>();
    expander->set_name("practice-group-expander");
    expander->set_expanded(false);
    a11y::setName(*expander, group.name + ", " + s.subtitle + ". Show locations");
    if (s.control == PracticeGroupControl::addAll) {
        PracticeModel chain = *s.chainPractice;
        head->pack_end(*Gtk::make_managed<MButton>(MButton::Params{
                           .label = "Add All",
                           .onPressed = lifetime_.guard([this, chain] { addAll(chain); }),
                           .variant = MButtonVariant::secondary,
                           .key = "practice-add-all"}),
                       Gtk::PACK_SHRINK);
    } else if (s.control == PracticeGroupControl::applyToAll) {
        PracticeRowGroup copy = group;
        head->pack_end(*Gtk::make_managed<MButton>(MButton::Params{
                           .label = "Apply to All",
                           .onPressed = lifetime_.guard([this, copy] { applyToAll(copy); }),
                           .variant = MButtonVariant::secondary,
                           .key = "practice-apply-all"}),
                       Gtk::PACK_SHRINK);
    }
    box->pack_start(*head, Gtk::PACK_SHRINK);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    for (const UnifiedPracticeItem& row : group.rows) list->pack_start(*locationTile(row), Gtk::PACK_SHRINK);
    expander->add(*list);
    expander->set_label("Locations");
    box->pack_start(*expander, Gtk::PACK_SHRINK);
    return box;
}

void PracticeSearchWidget::tapRow(const UnifiedPracticeItem& row) {
    if (row.existingRelationship) {
        const std::string summary = row.practice ? row.practice->locationSummary() : std::string();
        showPositionDialog(row.practice ? row.practice->practiceName : row.name, summary, *row.existingRelationship);
        return;
    }
    if (row.isExistingPractice && row.practice) {
        if (params_.onPracticeSelected) params_.onPracticeSelected(*row.practice);
    } else if (row.googleSuggestion) {
        selectSuggestion(*row.googleSuggestion);
    }
}

void PracticeSearchWidget::selectSuggestion(const GooglePlaceSuggestion& suggestion) {
    if (suggestion.isLikelyHealthcare()) {
        if (params_.onPracticeSelected) params_.onPracticeSelected(suggestion.asPractice());
        return;
    }
    const std::string name = suggestion.name;
    [[maybe_unused]] auto shown = platform::showDialog<bool>(
        *this,
        [name](std::shared_ptr<platform::DialogHandle<bool>> handle) {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
            box->set_name("not-healthcare-dialog");
            box->pack_start(*searchText("\"" + name + "\" doesn't appear to be a dental or medical practice."),
                            Gtk::PACK_SHRINK);
            box->pack_start(*searchText("Please search for a healthcare provider such as a dental office, medical clinic, or hospital."),
                            Gtk::PACK_SHRINK);
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            auto* ok = Gtk::make_managed<MButton>(MButton::Params{.label = "OK", .onPressed = [weak] {
                                                                      if (auto h = weak.lock()) h->close(true);
                                                                  },
                                                                  .key = "not-healthcare-ok"});
            ok->set_halign(Gtk::ALIGN_END);
            box->pack_start(*ok, Gtk::PACK_SHRINK);
            return box;
        },
        platform::DialogOptions{"Not a Healthcare Practice"});
}

void PracticeSearchWidget::showPositionDialog(const std::string& name, const std::string& summary,
                                              const OrganizationMembershipModel& m) {
    const bool current = m.isCurrentAndActive();
    [[maybe_unused]] auto shown = platform::showDialog<bool>(
        *this,
        [name, summary, m, current](std::shared_ptr<platform::DialogHandle<bool>> handle) {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            box->set_name("practice-position-dialog");
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            line->pack_start(*Gtk::make_managed<MIcon>(current ? "check_circle" : "history", 18), Gtk::PACK_SHRINK);
            line->pack_start(*searchText(current ? "You currently work here" : "You previously worked here"),
                             Gtk::PACK_SHRINK);
            box->pack_start(*line, Gtk::PACK_SHRINK);
            auto* facts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
            facts->get_style_context()->add_class("npi-card");
            facts->pack_start(*searchText(name, "text-title-small"), Gtk::PACK_SHRINK);
            if (!summary.empty()) facts->pack_start(*searchText(summary, "dim-label"), Gtk::PACK_SHRINK);
            facts->pack_start(*searchText(std::string(m.roleType.label())), Gtk::PACK_SHRINK);
            if (m.title) facts->pack_start(*searchText(*m.title), Gtk::PACK_SHRINK);
            if (auto dates = membershipDateLine(m)) facts->pack_start(*searchText(*dates), Gtk::PACK_SHRINK);
            box->pack_start(*facts, Gtk::PACK_SHRINK);
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            actions->set_halign(Gtk::ALIGN_END);
            auto close = [weak] {
                if (auto h = weak.lock()) h->close(true);
            };
            actions->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                                    .label = "Edit", .onPressed = close, .variant = MButtonVariant::tertiary,
                                    .key = "position-edit"}),
                                Gtk::PACK_SHRINK);
            actions->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                                    .label = "Close", .onPressed = close, .key = "position-close"}),
                                Gtk::PACK_SHRINK);
            box->pack_start(*actions, Gtk::PACK_SHRINK);
            return box;
        },
        platform::DialogOptions{current ? "Current Position" : "Past Position"});
}

void PracticeSearchWidget::addAll(const PracticeModel& chain) {
    platform::WidgetLifetime::Token alive = lifetime_.token();
    using Choice = std::pair<MembershipScope, std::optional<std::vector<std::string>>>;
    auto choosing = platform::showBottomSheet<Choice>(
        *this,
        [chain](std::shared_ptr<platform::DialogHandle<Choice>> handle) {
            std::weak_ptr<platform::DialogHandle<Choice>> weak = handle;
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            box->pack_start(*searchText(chain.practiceName, "dim-label"), Gtk::PACK_SHRINK);
            box->pack_start(*Gtk::make_managed<LocationScopeSelector>(LocationScopeSelector::Params{
                                .practice = chain,
                                .onScopeSelected =
                                    [weak](MembershipScope scope, std::optional<std::vector<std::string>> ids) {
                                        if (auto h = weak.lock()) h->close({scope, std::move(ids)});
                                    },
                                .showActionButtons = true,
                                .onCancel = [weak] {
                                    if (auto h = weak.lock()) h->dismiss();
                                }}),
                            Gtk::PACK_SHRINK);
            return box;
        },
        platform::DialogOptions{"Add Practice Relationship"});
    choosing.onResult([this, alive, chain](const std::optional<Choice>* choice, std::exception_ptr) {
        if (!alive.alive() || !choice || !*choice) return;
        showRelationshipSheet(chain, (*choice)->first, (*choice)->second);
    });
}

void PracticeSearchWidget::showRelationshipSheet(const PracticeModel& practice, MembershipScope scope,
                                                 std::optional<std::vector<std::string>> ids) {
    platform::WidgetLifetime::Token alive = lifetime_.token();
    auto answering = platform::showBottomSheet<bool>(
        *this,
        [practice, scope, ids](std::shared_ptr<platform::DialogHandle<bool>> handle) {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            box->pack_start(*searchText(practice.practiceName, "dim-label"), Gtk::PACK_SHRINK);
            box->pack_start(*Gtk::make_managed<RelationshipTypeSelector>(RelationshipTypeSelector::Params{
                                .onSelected =
                                    [weak](PracticeRelationType, nlohmann::ordered_json) {
                                        if (auto h = weak.lock()) h->close(true);
                                    },
                                .membershipScope = scope,
                                .selectedLocationIds = ids,
                                .onCancel = [weak] {
                                    if (auto h = weak.lock()) h->dismiss();
                                }}),
                            Gtk::PACK_SHRINK);
            return box;
        },
        platform::DialogOptions{"Add Practice Relationship"});
    answering.onResult([this, alive, practice](const std::optional<bool>* done, std::exception_ptr) {
        // The host asks for the relation itself; only the practice goes on.
        if (alive.alive() && done && *done && params_.onPracticeSelected) params_.onPracticeSelected(practice);
    });
}

void PracticeSearchWidget::applyToAll(const PracticeRowGroup& group) {
    const PracticeGroupSummary s = summarizePracticeGroup(group);
    if (!s.chainPractice || !s.firstMembership) return;
    const PracticeModel chain = *s.chainPractice;
    const OrganizationMembershipModel m = *s.firstMembership;
    std::size_t others = 0;
    for (const auto& row : group.rows) others += row.existingRelationship ? 0 : 1;
    const std::vector<std::string> ids = applyToAllLocationIds(group, chain, m);
    const std::string relation = std::string(m.isCurrentAndActive() ? "Current" : "Past") + ": " +
                                 std::string(m.roleType.label());
    platform::WidgetLifetime::Token alive = lifetime_.token();
    auto asking = platform::showDialog<bool>(
        *this,
        [relation, others, chain](std::shared_ptr<platform::DialogHandle<bool>> handle) {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            box->set_name("apply-to-all-dialog");
            auto* question = Gtk::make_managed<Gtk::Label>();
            question->set_xalign(0);
            question->set_line_wrap(true);
            question->set_markup("Apply your <b>" + Glib::Markup::escape_text(relation) + "</b> relationship to <b>" +
                                 std::to_string(others) + "</b> other location" + (others == 1 ? "" : "s") + "?");
            box->pack_start(*question, Gtk::PACK_SHRINK);
            box->pack_start(*searchText("This will add the same relationship type to all locations of " +
                                        chain.practiceName + "."),
                            Gtk::PACK_SHRINK);
            auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            actions->set_halign(Gtk::ALIGN_END);
            actions->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                                    .label = "Cancel",
                                    .onPressed = [weak] {
                                        if (auto h = weak.lock()) h->dismiss();
                                    },
                                    .variant = MButtonVariant::tertiary,
                                    .key = "apply-all-cancel"}),
                                Gtk::PACK_SHRINK);
            actions->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                                    .label = "Apply to All",
                                    .onPressed = [weak] {
                                        if (auto h = weak.lock()) h->close(true);
                                    },
                                    .key = "apply-all-confirm"}),
                                Gtk::PACK_SHRINK);
            box->pack_start(*actions, Gtk::PACK_SHRINK);
            return box;
        },
        platform::DialogOptions{"Apply to All Locations"});
    asking.onResult([this, alive, chain, m, ids](const std::optional<bool>* yes, std::exception_ptr) {
        if (alive.alive() && yes && *yes) applyRelationship(chain, m, ids);
    });
}

void PracticeSearchWidget::applyRelationship(PracticeModel chain, OrganizationMembershipModel m,
                                             std::vector<std::string> ids) {
    showMToast(*this, "Applying " + std::string(m.roleType.label()) + " to all locations...");
    auto controller = platform::notifier(container_, membershipControllerProvider);
    const std::size_t sent = ids.size();
    auto applying = controller->applyPositionToLocations(std::move(ids), m.id, chain.id);
    platform::WidgetLifetime::Token alive = lifetime_.token();
    applying.onResult([this, alive, sent](const std::optional<OrganizationMembershipModel>*, std::exception_ptr error) {
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                std::clog << "Failed to widen membership to the practice group: " << e.what() << '\n';
            } catch (...) {
                std::clog << "Failed to widen membership to the practice group: unknown error\n";
            }
            if (alive.alive()) showMToast(*this, "Failed to apply relationship to all locations", MToastTone::error);
            return;
        }
        if (!alive.alive()) return;
        const std::string query = searchTrimmed(field_.get_text());
        if (!query.empty()) performSearch(query);
        showMToast(*this, "Successfully applied to " + std::to_string(sent) + " locations", MToastTone::success);
    });
}

}  // namespace quorvane
