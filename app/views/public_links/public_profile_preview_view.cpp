#include "app/views/public_links/public_profile_preview_view.h"

#include <gtkmm/flowbox.h>
#include <gtkmm/scrolledwindow.h>

#include "app/config/imaging/imaging_config.h"
#include "app/models/enums/job_position.h"
#include "app/models/enums/residency_program.h"
#include "app/utils/unicode_text.h"
#include "app/views/profile/widgets/education_text.h"
#include "app/views/public_links/go_to_sign_in.h"
#include "app/views/shared/images/cached_image.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/base/ascii.h"
#include "platform/router/uri.h"

namespace quorvane {
namespace {

Gtk::Label* previewLine(const std::string& text, const char* key, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name(key);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    label->set_halign(Gtk::ALIGN_CENTER);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Widget* previewPill(const std::string& icon, const std::string& text) {
    auto* pill = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    pill->get_style_context()->add_class("public-preview-pill");
    if (!icon.empty()) pill->pack_start(*Gtk::make_managed<MIcon>(icon, 16), Gtk::PACK_SHRINK);
    pill->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    pill->set_halign(Gtk::ALIGN_CENTER);
    return pill;
}

Gtk::FlowBox* previewWrap(const char* key) {
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    flow->set_name(key);
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_row_spacing(8);
    flow->set_column_spacing(8);
    flow->set_halign(Gtk::ALIGN_CENTER);
    flow->set_homogeneous(false);
    flow->set_can_focus(false);
    return flow;
}

std::string withYear(std::string label, const std::optional<std::int64_t>& year) {
    if (year) label += " " + std::to_string(*year);
    return label;
}

}  // namespace

std::string previewInitials(const std::string& displayName) {
    std::string out;
    const auto words = text::splitWords(displayName);
    for (std::size_t i = 0; i < words.size() && i < 2; ++i) out += text::toUpper(text::codePoints(words[i]).front());
    return out;
}

std::vector<PreviewEducationChip> previewEducationChips(const PublicProfilePreview& p) {
    auto programme = [](const std::optional<std::string>& name) -> std::optional<ResidencyProgram> {
        if (!name || platform::asciiTrim(*name).empty()) return std::nullopt;
        return ResidencyProgram::fromJson(*name);
    };
    const auto residency = programme(p.residencyProgram);
    const auto additional = programme(p.additionalResidencyProgram);
    const std::string school = platform::asciiTrim(p.dentalSchool.value_or(""));
    std::vector<PreviewEducationChip> chips;
    if (school.empty() && !residency && !additional) return chips;
    if (!school.empty()) {
        const std::string credentials = p.credentials.value_or("");
        const std::string first = platform::asciiTrim(credentials.substr(0, credentials.find(',')));
        const std::optional<std::string> degree = first.empty() ? std::nullopt : std::optional<std::string>(first);
        chips.push_back({"account_balance", withYear(dentalDegreeDisplay(school, degree), p.graduationYear)});
    }
    if (residency) chips.push_back({"workspace_premium", withYear(residencyBadgeText(*residency), p.residencyGraduationYear)});
    if (additional)
        chips.push_back(
            {"workspace_premium", withYear(residencyBadgeText(*additional), p.additionalResidencyGraduationYear)});
    return chips;
}

PublicProfilePreviewView::PublicProfilePreviewView(platform::ProviderContainer& container, PublicProfilePreview preview)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), preview_(std::move(preview)) {
    set_name("public_profile_preview");
    get_style_context()->add_class("q-page");
    auto* bar = Gtk::make_managed<PageBar>("@" + preview_.handle,
                                           PageBar::Leading{.icon = [] { return std::string(); },
                                                            .tooltip = [] { return std::string(); },
                                                            .visible = [] { return false; },
                                                            .onPressed = nullptr});
    pack_start(*bar, Gtk::PACK_SHRINK);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    column->set_margin_top(24);
    column->set_margin_bottom(32);
    column->set_margin_start(24);
    column->set_margin_end(24);

    CachedImageParams photo;
    // Only an address that is safe to load from anywhere; else the initials.
    if (preview_.photoUrl && isSecureImageUrl(*preview_.photoUrl, imagingConfig())) photo.imageUrl = preview_.photoUrl;
    photo.radius = 48;
    photo.tier = ImageTier::thumb;
    photo.avatarSeed = preview_.userId;
    photo.avatarInitials = previewInitials(preview_.displayName);
    photo.semanticLabel = "Profile photo for " + preview_.displayName;
    photo_ = Gtk::make_managed<CachedImage>(std::move(photo));
    photo_->set_name("public_preview_photo");
    // The photo and the initials disc alike are read as the member's photo.
    a11y::setRole(*photo_, ATK_ROLE_IMAGE);
    a11y::setName(*photo_, "Profile photo for " + preview_.displayName);
    photo_->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*photo_, Gtk::PACK_SHRINK);

    column->pack_start(*previewLine(preview_.nameWithCredentials(), "public_preview_name", "text-title-large"),
                       Gtk::PACK_SHRINK);
    if (preview_.position) {
        const auto known = JobPosition::tryParse(*preview_.position);
        const std::string text = known ? std::string(known->label()) : *preview_.position;
        column->pack_start(*previewLine(text, "public_preview_position", nullptr), Gtk::PACK_SHRINK);
    }
    if (auto place = preview_.location())
        column->pack_start(*previewLine(*place, "public_preview_location", "dim-label"), Gtk::PACK_SHRINK);
    if (preview_.licensedDentist) {
        Gtk::Widget* pill = previewPill("verified", "Licensed dentist");
        pill->set_name("public_preview_licensed");
        column->pack_start(*pill, Gtk::PACK_SHRINK);
    }

    auto* counts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    counts->set_name("public_preview_counts");
    counts->set_halign(Gtk::ALIGN_CENTER);
    counts->set_margin_top(6);
    auto* figure = previewLine(std::to_string(preview_.publishedCaseCount), "public_preview_case_count", "text-title-medium");
    counts->pack_start(*figure, Gtk::PACK_SHRINK);
    counts->pack_start(*previewLine("Cases", "public_preview_cases_label", "dim-label"), Gtk::PACK_SHRINK);
    column->pack_start(*counts, Gtk::PACK_SHRINK);

    if (!preview_.organizations.empty()) {
        auto* orgs = previewWrap("public_preview_orgs");
        for (const PublicOrgPill& org : preview_.organizations) orgs->add(*previewPill("", org.name + " · " + org.role));
        column->pack_start(*orgs, Gtk::PACK_SHRINK);
    }
    const auto chips = previewEducationChips(preview_);
    if (!chips.empty()) {
        auto* education = previewWrap("public_preview_education");
        for (const auto& chip : chips) education->add(*previewPill(chip.icon, chip.label));
        column->pack_start(*education, Gtk::PACK_SHRINK);
    }
    if (preview_.bio) column->pack_start(*previewLine(*preview_.bio, "public_preview_bio", nullptr), Gtk::PACK_SHRINK);

    auto* invite = previewLine("Sign in to see " + preview_.displayName + "\u2019s cases and to connect.",
                               "public_preview_cta", "dim-label");
    invite->set_margin_top(16);
    column->pack_start(*invite, Gtk::PACK_SHRINK);
    auto* signIn = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Sign in",
        .onPressed = [this] { goToSignInFor(*this, lifetime_.token(), container_, _signedInDestination()).ignore(); },
        .variant = MButtonVariant::primary,
        .expand = true,
        .key = "public_preview_sign_in"});
    column->pack_start(*signIn, Gtk::PACK_SHRINK);
    auto* join = Gtk::make_managed<MButton>(MButton::Params{.label = "Join Quorvane",
                                                           .onPressed = [this] { goFromPublicLink(*this, "/apply"); },
                                                           .variant = MButtonVariant::secondary,
                                                           .expand = true,
                                                           .key = "public_preview_join"});
    column->pack_start(*join, Gtk::PACK_SHRINK);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*Gtk::make_managed<MPageWidth>(560, column));
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

PublicProfilePreviewView::~PublicProfilePreviewView() { lifetime_.end(); }

std::string PublicProfilePreviewView::_signedInDestination() const {
    return "/public-profile/" + platform::encodeComponent(preview_.userId);
}

}  // namespace quorvane
