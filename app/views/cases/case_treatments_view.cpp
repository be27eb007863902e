#include "app/views/cases/case_treatments_view.h"

#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "app/repositories/treatments/treatments_provider.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

std::vector<std::string> caseTreatmentAreaChips(const std::string& areas) {
    std::vector<std::string> chips;
    std::string piece;
    auto flush = [&] {
        if (!piece.empty()) chips.push_back(caseToothLabel(piece));
        piece.clear();
    };
    for (char c : areas) {
        if (c == ',') flush();
        else if (c != '[' && c != ']' && c != '{' && c != '}' && c != ' ') piece += c;
    }
    flush();
    return chips;
}

std::vector<CaseTreatmentModel> shownCaseTreatments(const std::vector<CaseTreatmentModel>& caseTreatments,
                                                    const std::vector<TreatmentModel>& catalogue) {
    std::vector<CaseTreatmentModel> shown;
    for (const auto& treatment : caseTreatments) {
        auto entry = std::find_if(catalogue.begin(), catalogue.end(),
                                  [&](const TreatmentModel& t) { return t.id == treatment.treatmentId; });
        if (entry == catalogue.end()) continue;
        shown.push_back(treatment.copyWith({.treatmentName = entry->treatmentName, .code = entry->code, .tag = entry->tag}));
    }
    return shown;
}

namespace {

class TileHeader : public MTappable {
public:
    TileHeader() : MTappable("QuorvaneExpansionTileHeader") {}
};

}  // namespace

CaseTreatmentsView::CaseTreatmentsView(std::vector<CaseTreatmentModel> caseTreatments)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), caseTreatments_(std::move(caseTreatments)) {
    get_style_context()->add_class("expansion-tile");
    get_style_context()->add_class("expanded");

    header_ = Gtk::make_managed<TileHeader>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_margin_start(16);
    row->set_margin_end(16);
    row->set_margin_top(12);
    row->set_margin_bottom(12);
    auto* title = Gtk::make_managed<Gtk::Label>(kTitle);
    title->get_style_context()->add_class("text-title-medium");
    title->set_xalign(0);
    title->set_line_wrap(true);
    a11y::exclude(*title);
    row->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    chevron_ = Gtk::make_managed<MIcon>("expand_less", 24);
    row->pack_end(*chevron_, Gtk::PACK_SHRINK);
    header_->add(*row);
    header_->setOnTap([this] { toggle(); });
    a11y::setRole(*header_, ATK_ROLE_TOGGLE_BUTTON);
    a11y::setName(*header_, kTitle);
    a11y::setExpanded(*header_, true);
    pack_start(*header_, Gtk::PACK_SHRINK);

    body_.set_margin_start(16);
    body_.set_margin_end(16);
    body_.set_margin_bottom(16);
    pack_start(body_, Gtk::PACK_SHRINK);
    show_all();

    // The catalogue is followed once the view is under a container's scope.
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (following_) return;
        if (platform::ProviderContainer* container = platform::ProviderScope::of(*this)) follow(*container);
    });
}

CaseTreatmentsView::~CaseTreatmentsView() = default;

void CaseTreatmentsView::toggle() {
    expanded_ = !expanded_;
    auto style = get_style_context();
    if (expanded_) style->add_class("expanded");
    else style->remove_class("expanded");
    chevron_->setIcon(expanded_ ? "expand_less" : "expand_more");
    body_.set_visible(expanded_);
    a11y::setExpanded(*header_, expanded_);
}

void CaseTreatmentsView::follow(platform::ProviderContainer& container) {
    following_ = true;
    platform::ProviderBinding::watch(*this, container, treatmentsProvider,
                                     [this](const TreatmentsState& state) { showCatalogue(state.treatments); });
}

void CaseTreatmentsView::showCatalogue(const std::vector<TreatmentModel>& catalogue) {
    auto shown = shownCaseTreatments(caseTreatments_, catalogue);
    if (shown == shown_) return;
    shown_ = std::move(shown);
    for (Gtk::Widget* child : body_.get_children()) {
        body_.remove(*child);
        delete child;
    }
    for (const auto& treatment : shown_) {
        auto* entry = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        auto* name = Gtk::make_managed<Gtk::Label>(treatment.treatmentName.value_or(""));
        name->get_style_context()->add_class("text-title-small");
        name->set_xalign(0);
        name->set_line_wrap(true);
        entry->pack_start(*name, Gtk::PACK_SHRINK);
        auto* chips = Gtk::make_managed<platform::ChipRow>(6, 6);
        for (const auto& text : caseTreatmentAreaChips(treatment.areas))
            chips->append(*Gtk::make_managed<MChip>(MChip::Params{.label = text}));
        entry->pack_start(*chips, Gtk::PACK_SHRINK);
        entry->show_all();
        body_.pack_start(*entry, Gtk::PACK_SHRINK);
    }
}

}  // namespace quorvane
