#include "app/views/profile/widgets/credentials_section.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/core/errors/user_message.h"
#include "app/providers/user/user_lookups.h"
#include "app/utils/unicode_text.h"
#include "app/repositories/dental_schools/dental_school_providers.h"
#include "app/views/profile/dialogs/credential_dialog.h"
#include "app/views/profile/dialogs/link_credential_to_education_dialog.h"
#include "app/views/profile/providers/credentials_provider.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/views/profile/widgets/credentials_rules.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

constexpr const char* kLoadFailed = "Couldn't load credentials. Please try again.";

void ensureCredentialsStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(
        ".cr-card { border-radius: 12px; padding: 12px; border: 1px solid alpha(@on_surface_variant, 0.2); }\n"
        ".cr-avatar { border-radius: 999px; min-width: 40px; min-height: 40px; background-color: @primary_container; "
        "color: @on_primary_container; }\n"
        ".cr-tag { border-radius: 8px; padding: 1px 6px; font-size: 11px; background-color: alpha(@primary, 0.12); "
        "color: @primary; }\n"
        ".cr-banner-licenses { border-radius: 12px; padding: 16px; background-color: alpha(@primary_container, 0.5); }\n"
        ".cr-banner-degrees { border-radius: 12px; padding: 16px; background-color: alpha(@tertiary_container, 0.5); }\n"
        ".cr-tertiary { background-image: none; background-color: @tertiary; color: @on_tertiary; }\n"
        ".cr-chip { border-radius: 999px; padding: 2px 10px; background-color: alpha(@tertiary, 0.12); "
        "color: @tertiary; }\n"
        ".cr-empty { border-radius: 12px; padding: 24px; border: 1px solid alpha(@on_surface_variant, 0.2); }\n");
}

Gtk::Label* crLabel(const std::string& text, const std::string& classes = "") {
    auto* l = profileLabel(text, classes);
    l->set_xalign(0);
    l->set_line_wrap(true);
    return l;
}

Gtk::Label* crBold(const std::string& text) {
    auto* l = crLabel("");
    l->set_markup("<span weight=\"600\">" + Glib::Markup::escape_text(text) + "</span>");
    return l;
}

Gtk::Widget* crTag(const std::string& text, const std::optional<std::string>& icon = std::nullopt) {
    auto* tag = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 3);
    tag->get_style_context()->add_class("cr-tag");
    if (icon) tag->pack_start(*Gtk::make_managed<MIcon>(*icon, 11), Gtk::PACK_SHRINK);
    tag->pack_start(*profileLabel(text), Gtk::PACK_SHRINK);
    tag->set_valign(Gtk::ALIGN_CENTER);
    return tag;
}

std::string typeIcon(const std::string& type) {
    if (type == "certification") return "verified";
    if (type == "degree") return "school";
    return "badge";
}

std::string linkLabel(const CredentialModel& c) {
    return credentialIsDentalDoctorate(c.credentialValue) ? "Link to School" : "Link to Residency";
}

std::string plural(std::size_t n) { return n >= 2 ? "s" : ""; }

bool sameLicence(const CredentialModel& c, const ProfessionalLicense& l) {
    return credentialSameLicenseNumber(c.licenseNumber, l.licenseNumber) &&
           credentialSameState(c.issuingState, l.licenseState);
}

}  // namespace

CredentialsSection::Params CredentialsSection::degrees(std::optional<std::string> npiCredential) {
    Params p;
    p.allowedTypes = {"degree"};
    p.title = "Degrees";
    p.description = "Your academic degrees and qualifications.";
    p.icon = "school";
    p.npiCredential = std::move(npiCredential);
    return p;
}

CredentialsSection::Params CredentialsSection::licensesAndCertifications(
    std::optional<std::vector<ProfessionalLicense>> npiLicenses) {
    Params p;
    p.allowedTypes = {"license", "certification"};
    p.title = "Licenses & Certifications";
    p.description = "Your professional licenses and certifications.";
    p.icon = "badge";
    if (npiLicenses && !npiLicenses->empty()) p.npiLicenses = std::move(npiLicenses);
    return p;
}

CredentialsSection::CredentialsSection(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container), params_(std::move(params)) {
    set_name("credentials-section");
    ensureProfileSectionStyles();
    ensureCredentialsStyles();
    platform::ProviderBinding::watch(*this, container_, credentialsProvider,
                                     [this](const platform::AsyncValue<std::vector<CredentialModel>>& v) { show(v); });
}

CredentialsSection::~CredentialsSection() { lifetime_.end(); }

bool CredentialsSection::allows(const std::string& type) const {
    return std::find(params_.allowedTypes.begin(), params_.allowedTypes.end(), type) != params_.allowedTypes.end();
}

void CredentialsSection::clear() {
    for (Gtk::Widget* c : get_children()) platform::discardChild(*this, *c);
}

void CredentialsSection::show(const platform::AsyncValue<std::vector<CredentialModel>>& state) {
    clear();
    listed_.clear();
    licenses_.clear();
    degrees_.clear();
    if (state.hasError()) {
        auto* line = crLabel(userMessageFor(state.error(), kLoadFailed), "error");
        line->set_name("credentials-section-error");
        pack_start(*line, Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    const std::vector<CredentialModel>* all = state.valueOrNull();
    if (!all) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("credentials-section-loading");
        spinner->set_size_request(24, 24);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->start();
        pack_start(*spinner, Gtk::PACK_SHRINK, 16);
        show_all();
        return;
    }
    for (const auto& c : *all)
        if (allows(c.credentialType)) listed_.push_back(c);
    if (allows("license") && params_.npiLicenses) licenses_ = credentialUnimportedLicenses(*params_.npiLicenses, *all);
    if (allows("degree") && params_.npiCredential && !text::isBlank(*params_.npiCredential))
        degrees_ = credentialUnimportedDegrees(credentialDegreesFromNpi(*params_.npiCredential), *all);

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<MIcon>(params_.icon, 22);
    profileAddClass(*icon, "pf-primary");
    titleRow->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = crBold(params_.title);
    title->get_style_context()->add_class("text-title-medium");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    titleRow->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    header->pack_start(*titleRow, Gtk::PACK_SHRINK);
    header->pack_start(*crLabel(params_.description, "muted body-small"), Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    if (!degrees_.empty()) pack_start(*degreesBanner(), Gtk::PACK_SHRINK);
    if (!licenses_.empty()) pack_start(*licensesBanner(), Gtk::PACK_SHRINK);
    if (!listed_.empty() || !degrees_.empty() || !licenses_.empty()) {
        for (const auto& c : listed_) pack_start(*card(c), Gtk::PACK_SHRINK);
        auto* add = Gtk::make_managed<MButton>(MButton::Params{.label = "Add Credential",
                                                               .onPressed = [this] { (void)openAdd(); },
                                                               .variant = MButtonVariant::secondary,
                                                               .icon = std::string("add"),
                                                               .expand = true,
                                                               .key = "credentials-add"});
        pack_start(*add, Gtk::PACK_SHRINK);
    } else {
        auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        empty->set_name("credentials-empty");
        empty->get_style_context()->add_class("cr-empty");
        auto* glyph = Gtk::make_managed<MIcon>("badge", 48);
        profileAddClass(*glyph, "pf-icon-muted");
        empty->pack_start(*glyph, Gtk::PACK_SHRINK);
        auto* t = crBold("No Credentials Added");
        t->set_xalign(0.5);
        empty->pack_start(*t, Gtk::PACK_SHRINK);
        auto* line = crLabel("Add your professional licenses and certifications to build your professional profile.",
                             "muted");
        line->set_xalign(0.5);
        line->set_justify(Gtk::JUSTIFY_CENTER);
        empty->pack_start(*line, Gtk::PACK_SHRINK);
        auto* add = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Add Credential", .onPressed = [this] { (void)openAdd(); }, .key = "credentials-add"});
        add->set_halign(Gtk::ALIGN_CENTER);
        empty->pack_start(*add, Gtk::PACK_SHRINK);
        pack_start(*empty, Gtk::PACK_SHRINK);
    }
    show_all();
}

Gtk::Widget* CredentialsSection::card(const CredentialModel& c) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    card->set_name("credential-card-" + c.id);
    card->get_style_context()->add_class("cr-card");
    auto* avatar = Gtk::make_managed<MIcon>(typeIcon(c.credentialType), 20);
    profileAddClass(*avatar, "cr-avatar");
    avatar->set_valign(Gtk::ALIGN_START);
    card->pack_start(*avatar, Gtk::PACK_SHRINK);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
    auto* first = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    first->pack_start(*crBold(c.credentialValue), Gtk::PACK_SHRINK);
    if (c.isFromNPI()) first->pack_start(*crTag("NPI", std::string("verified")), Gtk::PACK_SHRINK);
    if (c.isPrimary) first->pack_start(*crTag("Primary"), Gtk::PACK_SHRINK);
    texts->pack_start(*first, Gtk::PACK_SHRINK);
    texts->pack_start(*crLabel(credentialTypeLabel(c.credentialType), "muted body-small"), Gtk::PACK_SHRINK);
    if (c.credentialType == "degree") {
        if (c.educationSourceType) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            auto* glyph =
                Gtk::make_managed<MIcon>(*c.educationSourceType == "dental_school" ? "school" : "local_hospital", 14);
            profileAddClass(*glyph, "pf-primary");
            row->pack_start(*glyph, Gtk::PACK_SHRINK);
            row->pack_start(*crLabel(c.educationDisplayString().value_or(""), "primary body-small"),
                            Gtk::PACK_SHRINK);
            texts->pack_start(*row, Gtk::PACK_SHRINK);
        } else {
            auto* link = Gtk::make_managed<Gtk::Button>();
            link->set_name("credential-link-" + c.id);
            link->get_style_context()->add_class("pf-link");
            link->set_halign(Gtk::ALIGN_START);
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            row->pack_start(*Gtk::make_managed<MIcon>("link", 14), Gtk::PACK_SHRINK);
            row->pack_start(*profileLabel(linkLabel(c), "body-small"), Gtk::PACK_SHRINK);
            link->add(*row);
            a11y::merge(*link, linkLabel(c));
            link->signal_clicked().connect([this, c] { (void)handleMenuAction(c, "link"); });
            texts->pack_start(*link, Gtk::PACK_SHRINK);
        }
    }
    std::vector<std::string> parts;
    if (c.issuingState) parts.push_back(*c.issuingState);
    if (c.licenseNumber) parts.push_back(*c.licenseNumber);
    if (!parts.empty())
        texts->pack_start(*crLabel(parts.size() == 2 ? parts[0] + " • " + parts[1] : parts[0], "muted body-small"),
                          Gtk::PACK_SHRINK);
    if (c.expirationDate) {
        const platform::DateTime now = (params_.clock ? *params_.clock : platform::Clock::system()).now();
        const bool soon = credentialExpiresSoon(*c.expirationDate, now);
        auto* expires = crLabel("Expires: " + credentialShortDate(*c.expirationDate),
                                soon ? "error body-small" : "muted body-small");
        expires->set_name("credential-expires-" + c.id);
        texts->pack_start(*expires, Gtk::PACK_SHRINK);
    }
    card->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

    auto* menu = Gtk::make_managed<Gtk::Button>();
    menu->set_name("credential-menu-" + c.id);
    menu->set_relief(Gtk::RELIEF_NONE);
    menu->set_valign(Gtk::ALIGN_START);
    menu->set_tooltip_text("More options");
    menu->add(*Gtk::make_managed<MIcon>("more_vert", 20));
    a11y::setName(*menu, "More options for " + c.credentialValue);
    auto alive = lifetime_.token();
    menu->signal_clicked().connect([this, menu, c, alive] {
        std::vector<platform::MenuItem> items;
        items.push_back({.id = "edit", .label = "Edit", .icon = "document-edit-symbolic"});
        if (c.credentialType == "degree" && !c.educationSourceType) {
            items.push_back({.id = "link", .label = linkLabel(c), .icon = "insert-link-symbolic"});
        } else if (c.credentialType == "degree") {
            items.push_back({.id = "change_link", .label = "Change Institution", .icon = "media-playlist-shuffle-symbolic"});
            items.push_back({.id = "unlink", .label = "Unlink Institution", .icon = "edit-clear-symbolic"});
        }
        items.push_back({.id = "delete", .label = "Delete", .destructive = true, .icon = "edit-delete-symbolic"});
        auto choosing = platform::showPopoverMenu(*menu, std::move(items));
        choosing
            .then([this, c, alive](std::optional<std::string> chosen) {
                if (alive && chosen) handleMenuAction(c, *chosen).ignore();
            })
            .ignore();
    });
    card->pack_end(*menu, Gtk::PACK_SHRINK);
    return card;
}

Gtk::Widget* CredentialsSection::licensesBanner() {
    auto* banner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    banner->set_name("credentials-npi-licenses");
    banner->get_style_context()->add_class("cr-banner-licenses");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* glyph = Gtk::make_managed<MIcon>("verified_user", 20);
    profileAddClass(*glyph, "pf-primary");
    head->pack_start(*glyph, Gtk::PACK_SHRINK);
    head->pack_start(*crBold(std::to_string(licenses_.size()) + " license" + plural(licenses_.size()) +
                             " found from NPI"),
                     Gtk::PACK_EXPAND_WIDGET);
    banner->pack_start(*head, Gtk::PACK_SHRINK);
    banner->pack_start(*crLabel("Import your verified license information from the NPI registry.", "body-small"),
                       Gtk::PACK_SHRINK);
    for (const auto& l : licenses_) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        row->pack_start(*Gtk::make_managed<MIcon>("badge", 16), Gtk::PACK_SHRINK);
        row->pack_start(*crLabel(l.specialty.value_or("License") + " - " + l.licenseState + " #" + l.licenseNumber,
                                 "body-small"),
                        Gtk::PACK_SHRINK);
        if (l.isPrimary) row->pack_start(*crTag("Primary"), Gtk::PACK_SHRINK);
        banner->pack_start(*row, Gtk::PACK_SHRINK);
    }
    banner->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                           .label = licenses_.size() >= 2 ? "Import All from NPI" : "Import from NPI",
                           .onPressed = [this] { (void)importLicenses(); },
                           .icon = std::string("download"),
                           .expand = true,
                           .key = "credentials-import-licenses"}),
                       Gtk::PACK_SHRINK);
    return banner;
}

Gtk::Widget* CredentialsSection::degreesBanner() {
    auto* banner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    banner->set_name("credentials-npi-degrees");
    banner->get_style_context()->add_class("cr-banner-degrees");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    head->pack_start(*Gtk::make_managed<MIcon>("school", 20), Gtk::PACK_SHRINK);
    head->pack_start(*crBold(std::to_string(degrees_.size()) + " degree" + plural(degrees_.size()) +
                             " found from NPI"),
                     Gtk::PACK_EXPAND_WIDGET);
    banner->pack_start(*head, Gtk::PACK_SHRINK);
    banner->pack_start(*crLabel("Import your degree credentials from the NPI registry.", "body-small"),
                       Gtk::PACK_SHRINK);
    auto* chips = Gtk::make_managed<Gtk::FlowBox>();
    chips->set_selection_mode(Gtk::SELECTION_NONE);
    chips->set_column_spacing(6);
    chips->set_row_spacing(6);
    for (const auto& d : degrees_) {
        auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        chip->get_style_context()->add_class("cr-chip");
        chip->pack_start(*Gtk::make_managed<MIcon>("school", 14), Gtk::PACK_SHRINK);
        chip->pack_start(*profileLabel(d, "body-small"), Gtk::PACK_SHRINK);
        chips->add(*chip);
    }
    banner->pack_start(*chips, Gtk::PACK_SHRINK);
    auto* import = Gtk::make_managed<MButton>(
        MButton::Params{.label = std::string("Import Degree") + plural(degrees_.size()) + " from NPI",
                        .onPressed = [this] { (void)importDegrees(); },
                        .icon = std::string("download"),
                        .expand = true,
                        .key = "credentials-import-degrees"});
    import->get_style_context()->add_class("cr-tertiary");
    banner->pack_start(*import, Gtk::PACK_SHRINK);
    return banner;
}

platform::Future<std::vector<CredentialModel>> CredentialsSection::latestList() {
    try {
        auto reading = platform::readFuture(container_, credentialsProvider);
        auto list = co_await std::move(reading);
        co_return list;
    } catch (...) {
    }
    const auto state = platform::read(container_, credentialsProvider);
    if (const auto* v = state.valueOrNull()) co_return *v;
    co_return std::vector<CredentialModel>{};
}

platform::Future<void> CredentialsSection::importLicenses() {
    const std::vector<ProfessionalLicense> offered = licenses_;
    auto alive = lifetime_.token();
    auto store = platform::notifier(container_, credentialsProvider);
    std::vector<ProfessionalLicense> created;
    int failed = 0;
    for (const auto& l : offered) {
        CredentialCreate c;
        c.credentialType = "license";
        c.credentialValue = l.specialty.value_or("Professional License");
        c.isPrimary = l.isPrimary;
        c.issuingState = l.licenseState;
        c.licenseNumber = l.licenseNumber;
        c.source = "npi";
        try {
            auto creating = store->createCredential(std::move(c));
            co_await std::move(creating);
            created.push_back(l);
        } catch (...) {
            logUiError(std::current_exception(), "CredentialsSection.importLicenses");
            ++failed;
        }
    }
    int imported = 0;
    if (!created.empty()) {
        auto reading = latestList();
        const std::vector<CredentialModel> latest = co_await std::move(reading);
        for (const auto& l : created) {
            const bool there = std::any_of(latest.begin(), latest.end(), [&](const CredentialModel& c) {
                return c.credentialType == "license" && sameLicence(c, l);
            });
            there ? ++imported : ++failed;
        }
    }
    if (!alive) co_return;
    WidgetSnackBarContext snack(*this);
    const std::string text = credentialImportResultText(imported, failed, "license");
    if (failed > 0) SnackBarMessenger::showWarning(snack, text);
    else SnackBarMessenger::showInfo(snack, text, std::chrono::seconds(4));
}

platform::Future<void> CredentialsSection::importDegrees() {
    const std::vector<std::string> offered = degrees_;
    auto alive = lifetime_.token();
    const std::optional<UserModel> member = platform::read(container_, currentUserProvider);
    std::optional<std::string> schoolName;
    if (member && member->dentalSchoolId) {
        try {
            auto reading = platform::readFuture(container_, dentalSchoolByIdCacheProvider(*member->dentalSchoolId));
            const std::optional<DentalSchoolModel> school = co_await std::move(reading);
            if (school) schoolName = school->name;
        } catch (...) {
        }
    }
    std::optional<ResidencyProgram> program;
    if (member && member->residencyProgram)
        program = ResidencyProgram::fromJson(std::string_view(*member->residencyProgram));
    auto asInt = [](const std::optional<std::int64_t>& y) {
        return y ? std::optional<int>(static_cast<int>(*y)) : std::nullopt;
    };
    auto store = platform::notifier(container_, credentialsProvider);
    std::vector<std::string> created;
    int failed = 0;
    for (std::size_t i = 0; i < offered.size(); ++i) {
        CredentialCreate c;
        c.credentialType = "degree";
        c.credentialValue = offered[i];
        c.isPrimary = i == 0;
        c.source = "npi";
        if (credentialIsDentalDoctorate(offered[i]) && member && member->dentalSchoolId) {
            c.educationSourceType = "dental_school";
            c.educationSourceId = member->dentalSchoolId;
            c.institutionName = schoolName;
            c.graduationYear = asInt(member->graduationYear);
        } else if (!credentialIsDentalDoctorate(offered[i]) && program) {
            c.educationSourceType = "residency";
            c.institutionName = std::string(program->label());
            c.graduationYear = asInt(member->residencyGraduationYear);
        }
        try {
            auto creating = store->createCredential(std::move(c));
            co_await std::move(creating);
            created.push_back(offered[i]);
        } catch (...) {
            logUiError(std::current_exception(), "CredentialsSection.importDegrees");
            ++failed;
        }
    }
    int imported = 0;
    if (!created.empty()) {
        auto reading = latestList();
        const std::vector<CredentialModel> latest = co_await std::move(reading);
        for (const auto& d : created) {
            const bool there = std::any_of(latest.begin(), latest.end(), [&](const CredentialModel& c) {
                return c.credentialType == "degree" &&
                       credentialNormalizedDegree(c.credentialValue) == credentialNormalizedDegree(d);
            });
            there ? ++imported : ++failed;
        }
    }
    if (!alive) co_return;
    WidgetSnackBarContext snack(*this);
    const std::string text = credentialImportResultText(imported, failed, "degree");
    if (failed > 0) SnackBarMessenger::showWarning(snack, text);
    else SnackBarMessenger::showInfo(snack, text, std::chrono::seconds(4));
}

platform::Future<void> CredentialsSection::openAdd() {
    CredentialDialog::Params p;
    p.allowedTypes = params_.allowedTypes;
    if (!params_.allowedTypes.empty()) p.initialType = params_.allowedTypes.front();
    auto opening = CredentialDialog::show(*this, container_, std::move(p));
    co_await std::move(opening);
}

platform::Future<void> CredentialsSection::handleMenuAction(CredentialModel credential, std::string action) {
    if (action == "edit") {
        CredentialDialog::Params p;
        p.credential = credential;
        p.allowedTypes = params_.allowedTypes;
        auto opening = CredentialDialog::show(*this, container_, std::move(p));
        co_await std::move(opening);
    } else if (action == "link" || action == "change_link") {
        auto opening = LinkCredentialToEducationDialog::show(*this, container_, std::move(credential));
        co_await std::move(opening);
    } else if (action == "unlink") {
        auto confirming = confirmUnlink(std::move(credential));
        co_await std::move(confirming);
    } else if (action == "delete") {
        auto confirming = confirmDelete(std::move(credential));
        co_await std::move(confirming);
    }
}

platform::Future<void> CredentialsSection::confirmDelete(CredentialModel credential) {
    auto alive = lifetime_.token();
    platform::ConfirmationOptions o;
    o.title = "Delete Credential?";
    o.message = "Are you sure you want to delete \"" + credential.credentialValue + "\"? This action cannot be undone.";
    o.confirmLabel = "Delete";
    o.destructive = true;
    auto asking = platform::showConfirmationDialog(*this, o);
    const bool yes = co_await std::move(asking);
    if (!yes || !alive) co_return;
    try {
        auto deleting = platform::notifier(container_, credentialsProvider)->deleteCredential(credential.id);
        co_await std::move(deleting);
    } catch (...) {
        logUiError(std::current_exception(), "CredentialsSection.delete");
        if (alive)
            SnackBarMessenger::showWarning(WidgetSnackBarContext(*this),
                                           "Couldn't delete the credential. Please try again.");
    }
}

platform::Future<void> CredentialsSection::confirmUnlink(CredentialModel credential) {
    auto alive = lifetime_.token();
    platform::ConfirmationOptions o;
    o.title = "Unlink Institution?";
    // A doctorate imported while its school's name was unknown has none to name.
    const std::string institution = credential.institutionName.value_or("its institution");
    o.message = "Remove the link between \"" + credential.credentialValue + "\" and \"" + institution + "\"?";
    o.confirmLabel = "Unlink";
    auto asking = platform::showConfirmationDialog(*this, o);
    const bool yes = co_await std::move(asking);
    if (!yes || !alive) co_return;
    try {
        auto unlinking = platform::notifier(container_, credentialsProvider)->unlinkFromEducation(credential.id);
        co_await std::move(unlinking);
    } catch (...) {
        logUiError(std::current_exception(), "CredentialsSection.unlink");
        if (alive)
            SnackBarMessenger::showWarning(WidgetSnackBarContext(*this),
                                           "Couldn't unlink the institution. Please try again.");
    }
}

}  // namespace quorvane
