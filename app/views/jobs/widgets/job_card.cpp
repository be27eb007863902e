#include "app/views/jobs/widgets/job_card.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <vector>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {
namespace {

// The card's small badge: a text with an optional icon.
Gtk::Widget* jobPill(const std::string& text, const std::optional<std::string>& icon) {
    auto* pill = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    pill->get_style_context()->add_class("job-pill");
    pill->set_margin_start(8);
    pill->set_valign(Gtk::ALIGN_CENTER);
    if (icon) pill->pack_start(*Gtk::make_managed<MIcon>(*icon, 14), Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    pill->pack_start(*label, Gtk::PACK_SHRINK);
    return pill;
}

Gtk::Label* jobLine(const std::string& text, const char* cls) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_halign(Gtk::ALIGN_START);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->get_style_context()->add_class(cls);
    return label;
}

std::string placeAndType(const JobListing& l) {
    const std::string place = l.placeLabel();
    const std::string type(l.employmentType.label());
    return place.empty() ? type : place + " \u00b7 " + type;
}

Gtk::Widget* cardContent(const JobListing& l, bool ownerView) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* headline = jobLine(l.headline(), "job-card-headline");
    top->pack_start(*headline, Gtk::PACK_EXPAND_WIDGET);
    if (l.isFeatured) top->pack_start(*jobPill("Featured", std::string("star_outline")), Gtk::PACK_SHRINK);
    if (ownerView) top->pack_start(*jobPill(l.statusLabel(), std::nullopt), Gtk::PACK_SHRINK);
    column->pack_start(*top, Gtk::PACK_SHRINK);
    if (l.organizationName) {
        auto* org = jobLine(*l.organizationName, "job-card-org");
        org->set_margin_top(4);
        column->pack_start(*org, Gtk::PACK_SHRINK);
    }
    auto* place = jobLine(placeAndType(l), "job-card-line");
    place->set_margin_top(4);
    column->pack_start(*place, Gtk::PACK_SHRINK);
    if (auto pay = l.compensationLabel()) {
        auto* line = jobLine(*pay, "job-card-line");
        line->set_margin_top(4);
        column->pack_start(*line, Gtk::PACK_SHRINK);
    }
    if (ownerView && l.interestCount) {
        auto* line = jobLine(JobCard::interestLine(*l.interestCount), "job-card-interest");
        line->set_margin_top(8);
        column->pack_start(*line, Gtk::PACK_SHRINK);
    }
    return column;
}

}  // namespace

std::string JobCard::interestLine(std::int64_t count) {
    return count == 1 ? "1 person interested" : std::to_string(count) + " people interested";
}

std::string JobCard::accessibleText(const JobListing& l, bool ownerView) {
    std::vector<std::string> parts{l.headline()};
    if (l.isFeatured) parts.emplace_back("Featured");
    if (ownerView) parts.push_back(l.statusLabel());
    if (l.organizationName) parts.push_back(*l.organizationName);
    parts.push_back(placeAndType(l));
    if (auto pay = l.compensationLabel()) parts.push_back(*pay);
    if (ownerView && l.interestCount) parts.push_back(interestLine(*l.interestCount));
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

JobCard::JobCard(JobListing listing, std::function<void()> onTap, bool ownerView)
    : MCard(MCard::Params{.child = cardContent(listing, ownerView),
                          .onTap = std::move(onTap),
                          .padding = EdgeInsets::all(16),
                          .semanticLabel = accessibleText(listing, ownerView)}),
      listing_(std::move(listing)) {
    set_margin_start(16);
    set_margin_end(16);
    set_margin_top(6);
    set_margin_bottom(6);
    a11y::setKey(*this, "job-card-" + listing_.id);
}

}  // namespace quorvane
