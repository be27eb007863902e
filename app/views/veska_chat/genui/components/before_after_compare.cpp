#include "app/views/veska_chat/genui/components/before_after_compare.h"

#include <glibmm/main.h>

#include <cmath>

#include "app/utils/semantic_labels.h"
#include "app/views/veska_chat/genui/components/veska_card_photo.h"
#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/genui/json_schema.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

// A frame as high as three quarters of the width it is given.
class FourByThree : public Gtk::Box {
protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = 120;
        natural = 480;
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = static_cast<int>(std::lround(width * 3.0 / 4.0));
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = 90;
        natural = 360;
    }
};

}  // namespace

std::optional<VeskaBeforeAfterSide> VeskaBeforeAfterSide::fromJson(const Json& value, const std::string& defaultLabel) {
    if (!value.is_object()) return std::nullopt;
    VeskaBeforeAfterSide side;
    side.label = dentalText(value, "label");
    if (side.label.empty()) side.label = defaultLabel;
    side.photoId = dentalOptionalText(value, "photoId");
    side.url = dentalOptionalText(value, "url");
    return side;
}

VeskaBeforeAfterCompare::VeskaBeforeAfterCompare(const Json& data, bool deidVerified)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10) {
    installVeskaCardStyles();
    a11y::setKey(*this, "veska-before-after-compare");
    get_style_context()->add_class("veska-card");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    a11y::setKey(*header, "veska-before-after-title");
    auto* icon = Gtk::make_managed<MIcon>("compare", 20);
    icon->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*icon);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    header->pack_start(*veskaCardLabel("Before and after", "veska-card-title"), Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    const auto side = [&](const char* key, const char* label) {
        auto it = data.find(key);
        return it == data.end() ? std::nullopt : VeskaBeforeAfterSide::fromJson(*it, label);
    };
    const auto before = side("before", "Before");
    const auto after = side("after", "After");
    const std::optional<std::string> withheld = dentalOptionalText(data, "withheld");
    if (!deidVerified) {
        body_ = Body::unverified;
        pack_start(*note("visibility_off", withheld.value_or(kUnverified), kUnverifiedDetail), Gtk::PACK_SHRINK);
    } else if (!before || !after) {
        body_ = Body::missingSide;
        pack_start(*note("broken_image", kMissing, kMissingDetail), Gtk::PACK_SHRINK);
    } else if (!before->url || !after->url) {
        body_ = Body::unavailable;
        pack_start(*note("image_not_supported", withheld.value_or(kUnavailable), kUnavailableDetail), Gtk::PACK_SHRINK);
    } else {
        body_ = Body::photos;
        pair_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        pair_->set_homogeneous(true);
        pair_->set_name("veska-before-after-side-by-side");
        pair_->pack_start(*panel(*before, "before"), Gtk::PACK_EXPAND_WIDGET);
        pair_->pack_start(*panel(*after, "after"), Gtk::PACK_EXPAND_WIDGET);
        pair_->signal_size_allocate().connect([this](Gtk::Allocation& a) { layOut(a.get_width()); });
        pack_start(*pair_, Gtk::PACK_SHRINK);
    }
    if (auto caption = dentalOptionalText(data, "caption"))
        pack_start(*veskaCardLabel(*caption, "veska-muted veska-small", "veska-before-after-caption"), Gtk::PACK_SHRINK);
}

void VeskaBeforeAfterCompare::layOut(int width) {
    const bool wide = sideBySide(width);
    const auto orientation = wide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL;
    if (pair_->get_orientation() == orientation) return;
    // Not inside the allocation that told us the width; dropped with the card.
    Glib::signal_idle().connect_once(sigc::bind(sigc::mem_fun(*this, &VeskaBeforeAfterCompare::applyLayout), wide));
}

void VeskaBeforeAfterCompare::applyLayout(bool wide) {
    pair_->set_orientation(wide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL);
    pair_->set_name(wide ? "veska-before-after-side-by-side" : "veska-before-after-stacked");
}

Gtk::Widget* VeskaBeforeAfterCompare::note(const std::string& icon, const std::string& title, const std::string& detail) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 18);
    glyph->get_style_context()->add_class("veska-muted");
    glyph->set_valign(Gtk::ALIGN_START);
    a11y::exclude(*glyph);
    box->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    lines->pack_start(*veskaCardLabel(title, nullptr, "veska-before-after-withheld"), Gtk::PACK_SHRINK);
    lines->pack_start(*veskaCardLabel(detail, "veska-muted veska-small", "veska-before-after-withheld-detail"),
                      Gtk::PACK_SHRINK);
    box->pack_start(*lines, Gtk::PACK_EXPAND_WIDGET);
    return box;
}

Gtk::Widget* VeskaBeforeAfterCompare::panel(const VeskaBeforeAfterSide& side, const char* which) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    auto* frame = Gtk::make_managed<FourByThree>();
    VeskaCardPhoto photo;
    photo.photoId = side.photoId;
    photo.url = *side.url;
    photo.tier = ImageTier::medium;
    photo.decodeWidth = 1080;
    photo.cornerRadius = 8;
    photo.key = std::string("veska-before-after-") + which + "-image";
    photo.semanticLabel = casePhotoSemanticLabel(side.label);
    photo.fallback = [] {
        auto* fallback = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        fallback->get_style_context()->add_class("veska-photo-fallback");
        auto* text = veskaCardLabel(kNotLoaded, "veska-muted veska-small");
        text->set_halign(Gtk::ALIGN_CENTER);
        text->set_valign(Gtk::ALIGN_CENTER);
        text->set_justify(Gtk::JUSTIFY_CENTER);
        fallback->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        fallback->show_all();
        return fallback;
    };
    frame->add(*veskaCardPhoto(photo));
    box->pack_start(*frame, Gtk::PACK_SHRINK);
    box->pack_start(*veskaCardLabel(side.label, nullptr, std::string("veska-before-after-") + which + "-label"),
                    Gtk::PACK_SHRINK);
    return box;
}

platform::genui::CatalogItem buildBeforeAfterCompareItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    const bool deidVerified = operations.deidVerified;
    auto sideSchema = [](const std::string& word) {
        return schema::object(
            {{"photoId", schema::string("Photo identifier.")},
             {"url", schema::string("Image URL. Stripped by the server unless de-identification is verified; the client "
                                    "ignores it otherwise.")},
             {"label", schema::string("Short label for this side, e.g. Before.")}},
            {"label"}, "The " + word + " image. Populated by the server from a photo tool; never author a URL.");
    };
    return {"BeforeAfterCompare",
            schema::object({{"before", sideSchema("original")},
                            {"after", sideSchema("resulting")},
                            {"caption", schema::string("One sentence describing what changed.")},
                            {"withheld", schema::string("Reason the comparison cannot be shown, written for the user. "
                                                        "Set by the server when de-identification is unverified.")}},
                           {"before", "after"},
                           "A side-by-side comparison of two case photos. Shown only when de-identification is "
                           "verified; otherwise the whole component is replaced by a note saying so."),
            [deidVerified](ComponentContext& context) -> Gtk::Widget* {
                return Gtk::make_managed<VeskaBeforeAfterCompare>(context.data, deidVerified);
            }};
}

}  // namespace quorvane
