#include "app/views/veska_chat/genui/components/export_card_preview.h"

#include <gtkmm/drawingarea.h>

#include <algorithm>
#include <cmath>

#include "app/views/cases/export/export_card_title.h"
#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/genui/json_schema.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

bool isTrue(const Json& data, const char* key) {
    auto it = data.find(key);
    return it != data.end() && it->is_boolean() && it->get<bool>();
}

// The card drawn at its full size and scaled into a 4:5 frame at most 200
// high, with rounded corners.
class CardPicture : public Gtk::DrawingArea {
public:
    CardPicture(CaseExportCard card) : card_(std::move(card)) {
        const auto size = caseExportPresetSize(card_.preset);
        set_size_request(static_cast<int>(std::lround(200.0 * size.width / size.height)), 200);
        set_halign(Gtk::ALIGN_CENTER);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const auto size = caseExportPresetSize(card_.preset);
        const double w = get_allocated_width(), h = get_allocated_height();
        const double scale = std::min(w / size.width, h / size.height);
        const double dx = (w - size.width * scale) / 2, dy = (h - size.height * scale) / 2;
        const double r = 12, cw = size.width * scale, ch = size.height * scale;
        cr->save();
        cr->begin_new_sub_path();
        cr->arc(dx + cw - r, dy + r, r, -M_PI / 2, 0);
        cr->arc(dx + cw - r, dy + ch - r, r, 0, M_PI / 2);
        cr->arc(dx + r, dy + ch - r, r, M_PI / 2, M_PI);
        cr->arc(dx + r, dy + r, r, M_PI, 3 * M_PI / 2);
        cr->close_path();
        cr->clip();
        cr->translate(dx, dy);
        cr->scale(scale, scale);
        card_.paint(cr);
        cr->restore();
        return true;
    }

private:
    CaseExportCard card_;
};

}  // namespace

VeskaExportCardSettings VeskaExportCardSettings::of(const Json& p, bool deidVerified) {
    VeskaExportCardSettings s;
    s.deidVerified = deidVerified;
    s.caseTitle = dentalText(p, "caseTitle");
    if (s.caseTitle.empty()) s.caseTitle = "Untitled case";
    s.clinician = dentalText(p, "clinician");
    std::string handle = dentalText(p, "handle");
    if (auto at = handle.find('@'); at != std::string::npos) handle.erase(at, 1);
    if (handle = dentalTrim(handle); !handle.empty()) s.handle = handle;
    if (auto w = p.find("watermark"); w != p.end() && w->is_object()) s.watermarkName = dentalOptionalText(*w, "name");
    s.brandOnly = isTrue(p, "brandOnly") || !deidVerified;
    s.photosAvailable = isTrue(p, "photosAvailable");
    s.includesPhoto = deidVerified && !s.brandOnly && s.photosAvailable && isTrue(p, "includePhotos");
    return s;
}

std::string VeskaExportCardSettings::clinicianValue() const {
    if (clinician.empty()) return "Your name, from your profile";
    return handle ? clinician + " \u00B7 @" + *handle : clinician;
}

std::string VeskaExportCardSettings::markValue() const {
    if (brandOnly || !watermarkName) return "Quorvane mark";
    return *watermarkName + " (applied when you export)";
}

std::string VeskaExportCardSettings::photosValue() const {
    if (!deidVerified) return "Off: photos stay in Quorvane until de-identification is verified";
    if (!photosAvailable) return "None on this case";
    if (includesPhoto) return "Included on the exported card";
    return "Off for this card";
}

CaseExportCard VeskaExportCardSettings::card() const {
    CaseExportCard card;
    card.preset = CaseExportPreset::portrait45;
    card.title = ExportCardTitle::fromCase(caseTitle).title;
    card.clinicianLine = clinician;
    card.handle = handle;
    card.showQuorvaneMark = true;
    card.theme = CaseExportTheme::light;
    card.layout = CaseExportLayout::plate;
    card.branding = CaseExportBranding{false, false};
    return card;
}

VeskaExportCardPreview::VeskaExportCardPreview(const Json& data, bool deidVerified, Launch launchExport,
                                               CaseExportPreset preset)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      settings_(VeskaExportCardSettings::of(data, deidVerified)),
      launch_(std::move(launchExport)),
      preset_(preset) {
    installVeskaCardStyles();
    a11y::setKey(*this, "veska-export-card-preview");
    get_style_context()->add_class("veska-card");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    a11y::setKey(*header, "veska-export-card-preview-title");
    auto* icon = Gtk::make_managed<MIcon>("share", 20);
    icon->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*icon);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    header->pack_start(*veskaCardLabel("Export card", "veska-card-title"), Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    CaseExportCard card = settings_.card();
    card.preset = preset_;
    auto* picture = Gtk::make_managed<CardPicture>(card);
    a11y::setKey(*picture, "veska-export-card-preview-card");
    a11y::setName(*picture, "Preview of the case card: " + card.title);
    pack_start(*picture, Gtk::PACK_SHRINK);

    if (settings_.brandOnly)
        pack_start(*veskaCardLabel(kBrandNote, "veska-muted veska-small", "veska-export-card-preview-brand-note"),
                   Gtk::PACK_SHRINK);
    pack_start(*settingRow("Title", settings_.caseTitle, "veska-export-card-preview-title-value"), Gtk::PACK_SHRINK);
    pack_start(*settingRow("Clinician", settings_.clinicianValue(), "veska-export-card-preview-clinician-value"),
               Gtk::PACK_SHRINK);
    pack_start(*settingRow("Mark", settings_.markValue(), "veska-export-card-preview-mark-value"), Gtk::PACK_SHRINK);
    auto* last = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    last->pack_start(*settingRow("Photos", settings_.photosValue(), "veska-export-card-preview-photos-value"),
                     Gtk::PACK_EXPAND_WIDGET);
    export_ = Gtk::make_managed<Gtk::Button>();
    a11y::setKey(*export_, "veska-export-card-preview-export");
    export_->get_style_context()->add_class("suggested-action");
    export_->set_size_request(48, 48);
    export_->set_valign(Gtk::ALIGN_END);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* share = Gtk::make_managed<MIcon>("ios_share", 16);
    a11y::exclude(*share);
    content->pack_start(*share, Gtk::PACK_SHRINK);
    content->pack_start(*Gtk::make_managed<Gtk::Label>("Export\u2026"), Gtk::PACK_SHRINK);
    export_->add(*content);
    a11y::setName(*export_, "Export\u2026");
    export_->signal_clicked().connect([this] {
        if (launch_) launch_(*this).ignore();
    });
    last->pack_start(*export_, Gtk::PACK_SHRINK);
    pack_start(*last, Gtk::PACK_SHRINK);
    pack_start(*veskaCardLabel(kConsent, "veska-muted veska-small", "veska-export-card-preview-consent-note"),
               Gtk::PACK_SHRINK);
}

Gtk::Widget* VeskaExportCardPreview::settingRow(const std::string& label, const std::string& value,
                                                const std::string& key) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* caption = veskaCardLabel(label, "veska-muted veska-small");
    a11y::exclude(*caption);
    box->pack_start(*caption, Gtk::PACK_SHRINK);
    auto* shown = veskaCardLabel(value, nullptr, key);
    a11y::setName(*shown, label + ": " + value);
    box->pack_start(*shown, Gtk::PACK_SHRINK);
    return box;
}

platform::genui::CatalogItem buildExportCardPreviewItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    const bool deidVerified = operations.deidVerified;
    auto launch = operations.launchExport;
    return {"ExportCardPreview",
            schema::object(
                {{"caseTitle", schema::string("Case title as it appears on the card.")},
                 {"clinician", schema::string("Clinician display name shown in the card footer.")},
                 {"handle", schema::string("Public handle WITHOUT the leading @, when set.")},
                 {"watermark", schema::object({{"id", schema::string("Watermark asset identifier.")},
                                               {"name", schema::string("Human name of the mark.")}},
                                              {"id"}, "The mark the export would carry. Ignored while the card is brand-only.")},
                 {"includePhotos", schema::boolean("Whether a case photo would be embedded. Forced false by the server and "
                                                   "again by the client while de-identification is unverified.")},
                 {"photosAvailable", schema::boolean("Whether the case has any photo at all.")},
                 {"brandOnly", schema::boolean("True when the card is the Quorvane brand card: no case photo and no custom "
                                               "mark.")}},
                {"caseTitle", "brandOnly"},
                "A preview of the shareable card for a case, plus the settings it would be exported with. Exporting "
                "happens in the export flow, never from this component."),
            [deidVerified, launch](ComponentContext& context) -> Gtk::Widget* {
                return Gtk::make_managed<VeskaExportCardPreview>(context.data, deidVerified, launch,
                                                                 CaseExportPreset::portrait45);
            }};
}

}  // namespace quorvane
