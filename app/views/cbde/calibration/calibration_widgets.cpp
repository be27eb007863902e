#include "app/views/cbde/calibration/calibration_widgets.h"

#include <gtkmm/button.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <map>

#include "app/api/cbde_api.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/async/errors.h"
#include "platform/http/url.h"
#include "platform/time/date_format.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

std::string calibrationShortDate(const std::optional<platform::DateTime>& when) {
    if (!when) return "";
    return platform::formatDateSkeleton(when->toLocal(), "MMMd");
}

std::string calibrationErrorText(std::exception_ptr failure) {
    const auto* refusal = failure ? platform::errorAs<CbdeApiException>(failure) : nullptr;
    if (!refusal) return "Something went wrong. Check your connection and try again.";
    if (refusal->code == std::string("calibration_unavailable")) return "Calibration isn't available yet.";
    if (refusal->status == 404) return "This round is not available to you.";
    return refusal->error;
}

Gtk::Label* calibrationSmallText(const std::string& text) { return calibrationStyledText(text, "text-body-small"); }

Gtk::Label* calibrationHeading(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_margin_top(12);
    label->get_style_context()->add_class("text-title-small");
    label->get_style_context()->add_class("calibration-section-heading");
    a11y::setRole(*label, ATK_ROLE_HEADING);
    return label;
}

Gtk::Label* calibrationStyledText(const std::string& text, const char* style, float xalign) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(xalign);
    label->set_line_wrap(true);
    label->get_style_context()->add_class(style);
    return label;
}

Gtk::Button* calibrationActionButton(const std::string& name, const std::string& icon, const std::string& label,
                                     bool filled) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 18);
    a11y::exclude(*glyph);
    box->pack_start(*glyph, Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
    button->add(*box);
    button->get_style_context()->add_class(filled ? "suggested-action" : "calibration-outlined");
    a11y::setName(*button, label);
    return button;
}

Gtk::Widget* calibrationTopAligned(Gtk::Widget* widget) {
    widget->set_valign(Gtk::ALIGN_START);
    return widget;
}

Gtk::Widget* calibrationSpinner() { return mLoadingSpinner("Loading"); }

CalibrationMessage::CalibrationMessage(const std::string& icon, const std::string& message, std::function<void()> retry)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
    get_style_context()->add_class("calibration-message");
    set_border_width(24);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 40);
    glyph->get_style_context()->add_class("dim-label");
    a11y::exclude(*glyph);
    pack_start(*glyph, Gtk::PACK_SHRINK);
    message_.set_text(message);
    message_.set_justify(Gtk::JUSTIFY_CENTER);
    message_.set_line_wrap(true);
    message_.set_max_width_chars(60);
    message_.get_style_context()->add_class("calibration-message-text");
    pack_start(message_, Gtk::PACK_SHRINK);
    if (retry) {
        retry_ = Gtk::make_managed<Gtk::Button>("Retry");
        retry_->set_halign(Gtk::ALIGN_CENTER);
        retry_->get_style_context()->add_class("calibration-retry");
        a11y::setName(*retry_, "Retry");
        retry_->signal_clicked().connect(std::move(retry));
        pack_start(*retry_, Gtk::PACK_SHRINK);
    }
    show_all_children();
}

std::string CalibrationPaths::round(const std::string& roundId) {
    return "/calibration/rounds/" + platform::encodeUriComponent(roundId);
}

std::string CalibrationPaths::report(const std::string& roundId) { return round(roundId) + "/report"; }

std::string CalibrationPaths::gradeCase(const std::string& roundId, const std::string& slotId) {
    return round(roundId) + "/cases/" + platform::encodeUriComponent(slotId);
}

std::string CalibrationPaths::exemplars(const std::string& schoolSpaceId) {
    return "/calibration/schools/" + platform::encodeUriComponent(schoolSpaceId) + "/exemplars";
}

std::string CalibrationPaths::newRound(const std::string& schoolSpaceId) {
    return "/calibration/schools/" + platform::encodeUriComponent(schoolSpaceId) + "/new";
}

CalibrationStatusChip::CalibrationStatusChip(bool closed) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
    auto style = get_style_context();
    style->add_class("calibration-status-chip");
    style->add_class(closed ? "calibration-status-closed" : "calibration-status-open");
    set_halign(Gtk::ALIGN_START);
    auto* glyph = Gtk::make_managed<MIcon>(closed ? "lock" : "edit_note", 16);
    a11y::exclude(*glyph);
    pack_start(*glyph, Gtk::PACK_SHRINK);
    label_.set_text(closed ? "Closed" : "Open");
    pack_start(label_, Gtk::PACK_SHRINK);
    show_all_children();
}

CalibrationCategoryText::CalibrationCategoryText(platform::ProviderContainer& container, std::vector<std::string> categoryIds)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), ids_(std::move(categoryIds)) {
    label_.set_xalign(0);
    label_.set_line_wrap(true);
    label_.get_style_context()->add_class("calibration-category-text");
    pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
    label_.show();
    if (ids_.empty()) {
        // Stays hidden when the page shows all its children.
        label_.set_no_show_all(true);
        label_.hide();
        return;
    }
    platform::ProviderBinding::watch(*this, container, procedureCategoriesProvider, [this](const auto& categories) {
        std::map<std::string, std::string> names;
        if (const auto* list = categories.valueOrNull())
            for (const auto& c : *list) names[c.id] = c.displayName;
        std::string line;
        for (const auto& id : ids_) {
            const auto named = names.find(id);
            line += (line.empty() ? "" : ", ") + (named == names.end() ? id : named->second);
        }
        if (label_.get_text() != line) label_.set_text(line);
    });
}

}  // namespace quorvane
