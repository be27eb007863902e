#include "app/views/shared/npi/enhanced_practice_info_card.h"

#include <nlohmann/json.hpp>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/views/shared/npi/npi_links.h"
#include "app/views/shared/npi/npi_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/future.h"

namespace quorvane {

namespace {

Gtk::Label* plainLabel(const std::string& text, const char* cssClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    if (cssClass) label->get_style_context()->add_class(cssClass);
    return label;
}

Gtk::Box* infoRow(const std::string& icon, const std::string& name) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_name(name);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 18), Gtk::PACK_SHRINK);
    return row;
}

}  // namespace

EnhancedPracticeInfoCard::EnhancedPracticeInfoCard(const nlohmann::ordered_json& data, bool loading)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10) {
    ensureNpiStyles();
    set_name("enhancedPracticeInfoCard");
    if (loading) {
        get_style_context()->add_class("practice-info-card");
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        auto* ring = Gtk::make_managed<Gtk::Spinner>();
        ring->start();
        row->pack_start(*ring, Gtk::PACK_SHRINK);
        row->pack_start(*plainLabel("Enriching practice data..."), Gtk::PACK_SHRINK);
        pack_start(*row, Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    if (!data.is_object() || data.empty()) {
        set_no_show_all(true);
        hide();
        return;
    }
    rows_ = PracticeInfoRows::from(data);
    get_style_context()->add_class("practice-info-card");

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    header->pack_start(*Gtk::make_managed<MIcon>("auto_awesome", 20), Gtk::PACK_SHRINK);
    header->pack_start(*plainLabel("Enhanced Practice Information", "practice-info-title"), Gtk::PACK_EXPAND_WIDGET);
    header->pack_end(*plainLabel("Google Places", "practice-chip"), Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    auto linkRow = [this](const std::string& icon, const std::string& name, const std::string& label,
                          const PracticeInfoLink& link) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_name(name);
        auto* row = infoRow(icon, name + "Row");
        row->pack_start(*plainLabel(label + ": "), Gtk::PACK_SHRINK);
        // A value that is not safe to open is shown as plain text.
        row->pack_start(*plainLabel(link.shown, link.uri ? "practice-link-value" : nullptr), Gtk::PACK_SHRINK);
        button->add(*row);
        button->set_sensitive(link.uri.has_value());
        a11y::setRole(*button, link.uri ? ATK_ROLE_LINK : ATK_ROLE_LABEL);
        a11y::setName(*button, label + ": " + link.shown);
        button->signal_clicked().connect([this, uri = link.uri] { openLink(uri); });
        pack_start(*button, Gtk::PACK_SHRINK);
    };
    if (rows_.phone) linkRow("phone", "practiceInfoPhone", "Phone", *rows_.phone);
    if (rows_.website) linkRow("language", "practiceInfoWebsite", "Website", *rows_.website);
    if (rows_.rating) {
        auto* row = infoRow("star", "practiceInfoRating");
        row->pack_start(*plainLabel("Rating: " + *rows_.rating), Gtk::PACK_SHRINK);
        pack_start(*row, Gtk::PACK_SHRINK);
    }
    if (rows_.hours) {
        auto* row = infoRow("access_time", "practiceInfoHours");
        row->pack_start(*plainLabel("Hours: "), Gtk::PACK_SHRINK);
        if (!rows_.openNow) {
            row->pack_start(*plainLabel("Available"), Gtk::PACK_SHRINK);
        } else {
            auto* badge = plainLabel(*rows_.openNow ? "Open Now" : "Closed", "practice-open-badge");
            badge->get_style_context()->add_class(*rows_.openNow ? "open" : "closed");
            badge->set_name("practiceInfoOpenBadge");
            row->pack_start(*badge, Gtk::PACK_SHRINK);
        }
        pack_start(*row, Gtk::PACK_SHRINK);
    }
    if (rows_.status) {
        auto* row = infoRow(rows_.statusOperational ? "check_circle" : "warning", "practiceInfoStatus");
        row->pack_start(*plainLabel("Status: "), Gtk::PACK_SHRINK);
        auto* value = plainLabel(*rows_.status, rows_.statusOperational ? "practice-status-ok" : "practice-status-warn");
        value->set_name("practiceInfoStatusValue");
        row->pack_start(*value, Gtk::PACK_SHRINK);
        pack_start(*row, Gtk::PACK_SHRINK);
    }
    show_all();
}

Gtk::Widget* EnhancedPracticeInfoCard::row(const std::string& name) {
    for (Gtk::Widget* child : get_children())
        if (child->get_name() == name) return child;
    return nullptr;
}

void EnhancedPracticeInfoCard::openLink(const std::optional<std::string>& uri) {
    if (!uri) return;
    ExternalUrlLauncher launcher = externalUrlLauncherFor(*this);
    const std::string target = *uri;
    platform::Future<bool> asking = launcher.canLaunch(target);
    // The card never reports: a link the system cannot open does nothing.
    asking.onResult([launcher, target](const bool* can, std::exception_ptr) {
        if (can && *can) launcher.launch(target).ignore();
    });
}

}  // namespace quorvane
