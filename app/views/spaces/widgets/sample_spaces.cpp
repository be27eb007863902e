#include "app/views/spaces/widgets/sample_spaces.h"

#include <gtkmm/label.h>

#include <glibmm/main.h>

#include <utility>

#include "app/views/shared/images/cached_image.h"
#include "app/views/spaces/utils/space_expansion_store.h"
#include "app/views/spaces/widgets/space_tree_rows.h"
#include "app/views/spaces/widgets/spaces_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_badge.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

constexpr int kDemoGap = 12;

std::string countWord(std::size_t count) {
    switch (count) {
        case 2: return "Two";
        case 3: return "Three";
        case 4: return "Four";
        case 5: return "Five";
        default: return std::to_string(count);
    }
}

Gtk::Label* demoText(const std::string& text, const char* styleClass, int lines = 0) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    if (lines > 0) {
        label->set_line_wrap(true);
        label->set_lines(lines);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
    } else {
        label->set_line_wrap(true);
    }
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

class DemoTapRow : public MTappable {
public:
    DemoTapRow() : MTappable("DemoTapRow") {}
};

}  // namespace

DemoSpaceCopy demoCopyFor(const SpaceModel& space) {
    const std::string t = space.templateId.value_or("");
    if (t == "dental_school")
        return {"See how a dental school runs courses, grading and the dean dashboard.", {"Courses", "Grading", "Dean view"}};
    if (t == "private_practice")
        return {"See team credentials and watermarked case sharing.", {"Credentials", "Watermarks"}};
    if (t == "study_club")
        return {"See monthly case discussions, polls and meeting announcements.", {"Cases", "Polls", "Events"}};
    return {space.description, {}};
}

std::string collapsedSamplesLine(std::size_t count) {
    if (count == 1) return "A read-only demo you can explore anytime.";
    return countWord(count) + " read-only demos you can explore anytime.";
}

int demoCardsPerRow(int width) { return width >= 720 ? 3 : 1; }

DemoSpaceCard::DemoSpaceCard(const SpaceTreeGroup& group) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    ensureSpacesStyles();
    const SpaceModel& space = group.root;
    set_name("demo-card-" + space.id);
    set_app_paintable(true);
    // Inside the dashed outline, clear of it.
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    inner->set_margin_start(16);
    inner->set_margin_end(16);
    inner->set_margin_top(14);
    inner->set_margin_bottom(14);
    Gtk::Box::pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    top->pack_start(*makeSpaceLogo(space, 18), Gtk::PACK_SHRINK);
    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    names->set_valign(Gtk::ALIGN_CENTER);
    auto* title = demoText(space.name, "spaces-row-title", 2);
    a11y::setRole(*title, ATK_ROLE_HEADING);
    names->pack_start(*title, Gtk::PACK_SHRINK);
    if (space.templateName) names->pack_start(*demoText(*space.templateName, "spaces-muted", 1), Gtk::PACK_SHRINK);
    top->pack_start(*names, Gtk::PACK_EXPAND_WIDGET);
    auto* badge = Gtk::make_managed<SampleBadge>();
    badge->set_valign(Gtk::ALIGN_START);
    top->pack_end(*badge, Gtk::PACK_SHRINK);
    inner->pack_start(*top, Gtk::PACK_SHRINK);
    const DemoSpaceCopy copy = demoCopyFor(space);
    auto* pitch = demoText(copy.pitch, nullptr);
    pitch->set_name("demo-pitch-" + space.id);
    inner->pack_start(*pitch, Gtk::PACK_SHRINK);
    if (!group.children.empty()) {
        auto* children = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        for (const SpaceModel& child : group.children) {
            auto* row = Gtk::make_managed<DemoTapRow>();
            row->set_name("demo-subspace-" + child.id);
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            line->pack_start(*makeSpaceLogo(child, 10), Gtk::PACK_SHRINK);
            auto* name = Gtk::make_managed<Gtk::Label>(child.name);
            name->set_xalign(0);
            name->set_ellipsize(Pango::ELLIPSIZE_END);
            line->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
            if (child.subspaceKind) {
                auto* kind = Gtk::make_managed<Gtk::Label>(std::string(child.subspaceKind->label()));
                kind->get_style_context()->add_class("spaces-subkind");
                line->pack_start(*kind, Gtk::PACK_SHRINK);
            }
            line->pack_start(*Gtk::make_managed<MIcon>("chevron_right", 16), Gtk::PACK_SHRINK);
            row->add(*line);
            a11y::setRole(*row, ATK_ROLE_PUSH_BUTTON);
            a11y::setName(*row, child.name);
            const std::string id = child.id;
            row->setOnTap([row, id] { openSpaceDetail(*row, id); });
            children->pack_start(*row, Gtk::PACK_SHRINK);
        }
        inner->pack_start(*children, Gtk::PACK_SHRINK);
    }
    auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* chips = Gtk::make_managed<platform::ChipRow>(6, 6);
    for (const std::string& f : copy.features) {
        auto* chip = Gtk::make_managed<Gtk::Label>(f);
        chip->get_style_context()->add_class("spaces-feature-chip");
        chips->append(*chip);
    }
    bottom->pack_start(*chips, Gtk::PACK_EXPAND_WIDGET);
    const std::string id = space.id;
    auto* explore = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Explore demo",
        .onPressed = [this, id] { openSpaceDetail(*this, id); },
        .variant = MButtonVariant::secondary,
        .key = "demo-explore-" + id});
    explore->set_size_request(48, 40);
    explore->set_valign(Gtk::ALIGN_END);
    bottom->pack_end(*explore, Gtk::PACK_SHRINK);
    inner->pack_start(*bottom, Gtk::PACK_SHRINK);
}

bool DemoSpaceCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    Gdk::RGBA primary;
    if (!get_style_context()->lookup_color("primary", primary)) primary.set_rgba(0.2, 0.4, 0.8, 1);
    roundedRectPath(cr, 1, 1, w - 2, h - 2, 14);
    cr->set_source_rgba(primary.get_red(), primary.get_green(), primary.get_blue(), 0.06);
    cr->fill_preserve();
    cr->set_source_rgba(primary.get_red(), primary.get_green(), primary.get_blue(), 0.8);
    cr->set_line_width(1.5);
    cr->set_dash(std::vector<double>{6, 4}, 0);
    cr->stroke();
    cr->unset_dash();
    return Gtk::Box::on_draw(cr);
}

// ---------------------------------------------------------------------------

SampleSpacesSection::SampleSpacesSection(MySpacesLayout layout, bool staysOpen,
                                         std::shared_ptr<SpaceExpansionStore> store)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), layout_(std::move(layout)), staysOpen_(staysOpen), store_(std::move(store)) {
    ensureSpacesStyles();
    set_name("sample-spaces-section");
    set_margin_top(12);
    if (staysOpen_) expanded_ = true;
    else expanded_ = store_ ? store_->isSampleSpacesExpanded(!layout_.allDemosCovered()) : !layout_.allDemosCovered();
    build();
}

void SampleSpacesSection::setExpanded(bool expanded) {
    expanded_ = expanded;
    if (store_) store_->setSampleSpacesExpanded(expanded);
    Glib::signal_idle().connect_once([watch = platform::WidgetWatch(*this), this] {
        if (watch.get()) build();
    });
}

std::vector<std::string> SampleSpacesSection::shownCardIds() const {
    std::vector<std::string> out;
    for (const DemoSpaceCard* c : cards_) out.push_back(c->get_name().substr(std::string("demo-card-").size()));
    return out;
}

void SampleSpacesSection::build() {
    for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    cards_.clear();
    grid_ = nullptr;
    perRow_ = 0;
    if (layout_.allDemos.empty()) return;
    if (!expanded_) {
        auto* row = Gtk::make_managed<DemoTapRow>();
        row->set_name("sample-spaces-collapsed");
        row->get_style_context()->add_class("spaces-row");
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* play = Gtk::make_managed<MIcon>("play_arrow", 22);
        play->get_style_context()->add_class("spaces-tinted-circle");
        play->set_size_request(40, 40);
        line->pack_start(*play, Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        texts->set_valign(Gtk::ALIGN_CENTER);
        texts->pack_start(*demoText("Sample spaces", "spaces-row-title", 1), Gtk::PACK_SHRINK);
        auto* line2 = demoText(collapsedSamplesLine(layout_.allDemos.size()), "spaces-muted", 2);
        line2->set_name("sample-spaces-collapsed-line");
        texts->pack_start(*line2, Gtk::PACK_SHRINK);
        line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        auto* show = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Show", .onPressed = [this] { setExpanded(true); }, .variant = MButtonVariant::secondary,
            .key = "sample-spaces-show"});
        show->set_size_request(48, 40);
        show->set_valign(Gtk::ALIGN_CENTER);
        line->pack_end(*show, Gtk::PACK_SHRINK);
        // The surface draws no padding of its own.
        line->set_margin_start(10);
        line->set_margin_end(10);
        line->set_margin_top(8);
        line->set_margin_bottom(8);
        row->add(*line);
        a11y::setRole(*row, ATK_ROLE_PUSH_BUTTON);
        a11y::setName(*row, "Sample spaces, " + collapsedSamplesLine(layout_.allDemos.size()));
        a11y::setExpanded(*row, false);
        row->setOnTap([this] { setExpanded(true); });
        pack_start(*row, Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = demoText("Try it: sample spaces", "spaces-heading");
    title->set_name("sample-spaces-title");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*demoText("Read-only demos with realistic, fictional data.", "spaces-muted"), Gtk::PACK_SHRINK);
    header->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    if (!staysOpen_) {
        auto* hide = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Hide", .onPressed = [this] { setExpanded(false); }, .variant = MButtonVariant::tertiary,
            .key = "sample-spaces-hide"});
        hide->set_valign(Gtk::ALIGN_CENTER);
        header->pack_end(*hide, Gtk::PACK_SHRINK);
    }
    pack_start(*header, Gtk::PACK_SHRINK);
    const bool all = staysOpen_ || layout_.allDemosCovered();
    for (const SpaceTreeGroup& g : all ? layout_.allDemos : layout_.visibleDemos)
        cards_.push_back(Gtk::make_managed<DemoSpaceCard>(g));
    grid_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, kDemoGap);
    pack_start(*grid_, Gtk::PACK_SHRINK);
    layOutCards(get_allocated_width() > 1 ? get_allocated_width() : 0);
    show_all();
}

void SampleSpacesSection::layOutCards(int width) {
    if (!grid_) return;
    const int perRow = demoCardsPerRow(width);
    if (perRow == perRow_) return;
    perRow_ = perRow;
    for (Gtk::Widget* line : grid_->get_children()) {
        if (auto* box = dynamic_cast<Gtk::Box*>(line))
            for (Gtk::Widget* card : box->get_children()) box->remove(*card);
        platform::discardChild(*grid_, *line);
    }
    Gtk::Box* line = nullptr;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        if (i % perRow == 0) {
            line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, kDemoGap);
            line->set_homogeneous(true);
            grid_->pack_start(*line, Gtk::PACK_SHRINK);
        }
        line->pack_start(*cards_[i], Gtk::PACK_EXPAND_WIDGET);
    }
    // A short last line keeps the cards at their share of the width.
    if (line && cards_.size() % perRow != 0)
        for (std::size_t k = cards_.size() % perRow; k < static_cast<std::size_t>(perRow); ++k)
            line->pack_start(*Gtk::make_managed<Gtk::Box>(), Gtk::PACK_EXPAND_WIDGET);
    grid_->show_all();
}

void SampleSpacesSection::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    if (grid_ && demoCardsPerRow(allocation.get_width()) != perRow_) {
        Glib::signal_idle().connect_once([watch = platform::WidgetWatch(*this), this] {
            if (watch.get()) layOutCards(get_allocated_width());
        });
    }
}

}  // namespace quorvane
