#include "app/views/veska_chat/genui/components/credential_card.h"

#include <array>
#include <regex>

#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/genui/json_schema.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::array<const char*, 4> kTypes{"license", "dea", "npi", "cert"};
constexpr std::array<const char*, 4> kStatuses{"valid", "expiring", "expired", "unverified"};

template <std::size_t N>
bool oneOf(const std::string& value, const std::array<const char*, N>& values) {
    for (const char* v : values)
        if (value == v) return true;
    return false;
}

std::string credentialText(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Gtk::Widget* statusChip(Gtk::Widget& host, const std::string& status, const std::string& key) {
    if (status == "valid")
        return veskaCardChip("verified", "Valid", key, veskaThemeColour(host, {"primary"}, Color(0xFF0B6E69)), true);
    if (status == "expiring")
        return veskaCardChip("schedule", "Expiring soon", key,
                             veskaThemeColour(host, {"app_warning_text", "tertiary", "secondary"}, Color(0xFF8A5A00)));
    if (status == "expired")
        return veskaCardChip("error", "Expired", key, veskaThemeColour(host, {"error"}, Color(0xFFB3261E)));
    return veskaCardChip("help", "Not verified", key);
}

std::string statusLabel(const std::string& status) {
    if (status == "valid") return "Valid";
    if (status == "expiring") return "Expiring soon";
    if (status == "expired") return "Expired";
    return "Not verified";
}

}  // namespace

std::optional<VeskaCredential> VeskaCredential::fromJson(const Json& element, int index) {
    if (!element.is_object()) return std::nullopt;
    VeskaCredential c;
    c.index = index;
    c.number = dentalText(element, "number");
    if (c.number.empty()) return std::nullopt;
    const std::string type = credentialText(element, "type");
    c.type = oneOf(type, kTypes) ? type : "cert";
    const std::string status = credentialText(element, "status");
    c.status = oneOf(status, kStatuses) ? status : "unverified";
    c.id = dentalOptionalText(element, "id");
    c.state = dentalOptionalText(element, "state");
    c.issued = dentalOptionalText(element, "issuedAt");
    c.expires = dentalOptionalText(element, "expiresAt");
    return c;
}

std::string VeskaCredential::typeLabel(const std::string& type) {
    if (type == "license") return "License";
    if (type == "dea") return "DEA registration";
    if (type == "npi") return "NPI";
    if (type == "cert") return "Certification";
    return "Credential";
}

VeskaCredentialCard::VeskaCredentialCard(const Json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      controls_("veska-credential", "Review credential", "Edit details", Gtk::ALIGN_END, [this] { submit().ignore(); },
                [this] { flow_.back(); }),
      flow_(controls_, std::move(previewTool), std::move(runTool), [this] { refresh(); }) {
    if (auto it = data.find("credentials"); it != data.end() && it->is_array()) {
        int index = 0;
        for (const auto& element : *it)
            if (auto c = VeskaCredential::fromJson(element, index++)) credentials_.push_back(std::move(*c));
    }
    addTool_ = dentalText(data, "addTool");
    verifyNote_ = dentalText(data, "verifyNote");
    if (verifyNote_.empty()) verifyNote_ = kDefaultVerifyNote;

    installVeskaCardStyles();
    a11y::setKey(*this, "veska-credential-card");
    get_style_context()->add_class("veska-card");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    a11y::setKey(*header, "veska-credential-title");
    auto* icon = Gtk::make_managed<MIcon>("badge", 20);
    icon->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*icon);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    header->pack_start(*veskaCardLabel("Your credentials", "veska-card-title"), Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    if (credentials_.empty()) pack_start(*veskaCardLabel(kEmpty, "veska-muted", "veska-credential-empty"), Gtk::PACK_SHRINK);
    for (const auto& c : credentials_) pack_start(*row(c), Gtk::PACK_SHRINK);

    auto* verify = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    a11y::setKey(*verify, "veska-credential-verify-note");
    auto* info = Gtk::make_managed<MIcon>("info", 14);
    info->get_style_context()->add_class("veska-muted");
    a11y::exclude(*info);
    verify->pack_start(*info, Gtk::PACK_SHRINK);
    verify->pack_start(*veskaCardLabel(verifyNote_, "veska-muted veska-small"), Gtk::PACK_EXPAND_WIDGET);
    pack_start(*verify, Gtk::PACK_SHRINK);

    add_ = Gtk::make_managed<Gtk::Button>();
    a11y::setKey(*add_, "veska-credential-add");
    add_->set_relief(Gtk::RELIEF_NONE);
    add_->set_size_request(48, 48);
    add_->set_halign(Gtk::ALIGN_START);
    auto* addContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* plus = Gtk::make_managed<MIcon>("add", 16);
    a11y::exclude(*plus);
    addContent->pack_start(*plus, Gtk::PACK_SHRINK);
    addContent->pack_start(*Gtk::make_managed<Gtk::Label>("Add a credential"), Gtk::PACK_SHRINK);
    add_->add(*addContent);
    a11y::setName(*add_, "Add a credential");
    add_->signal_clicked().connect([this] { startAdding(); });
    add_->show_all();
    add_->set_no_show_all(true);
    pack_start(*add_, Gtk::PACK_SHRINK);

    for (const char* t : kTypes) type_.append(t, VeskaCredential::typeLabel(t));
    type_.set_active_id("license");
    a11y::setKey(type_, "veska-credential-type");
    a11y::setKey(number_, "veska-credential-number");
    a11y::setKey(state_, "veska-credential-state");
    a11y::setKey(expires_, "veska-credential-expires");
    expires_.set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
    veskaErrorLine(numberErrorLine_, "veska-credential-number-error");
    veskaErrorLine(dateErrorLine_, "veska-credential-expires-error");
    auto* hint = veskaCardLabel("YYYY-MM-DD", "veska-muted veska-small");
    form_.pack_start(*veskaLabelledField("Type", type_), Gtk::PACK_SHRINK);
    auto* numberBox = veskaLabelledField("Number", number_, &numberErrorLine_);
    form_.pack_start(*numberBox, Gtk::PACK_SHRINK);
    form_.pack_start(*veskaLabelledField("Issuing state (optional)", state_), Gtk::PACK_SHRINK);
    auto* expiresBox = veskaLabelledField("Expires (optional)", expires_, hint);
    expiresBox->add(dateErrorLine_);
    form_.pack_start(*expiresBox, Gtk::PACK_SHRINK);
    form_.show_all();
    form_.set_no_show_all(true);
    pack_start(form_, Gtk::PACK_SHRINK);

    veskaErrorLine(errorLine_, "veska-credential-error");
    pack_start(errorLine_, Gtk::PACK_SHRINK);

    pack_start(controls_.reviewButton(), Gtk::PACK_SHRINK);
    pack_start(controls_.previewNote(), Gtk::PACK_SHRINK);
    pack_start(controls_.actionHolder(), Gtk::PACK_SHRINK);
    pack_start(controls_.editButton(), Gtk::PACK_SHRINK);
    refresh();
}

VeskaCredentialCard::~VeskaCredentialCard() = default;

Gtk::Widget* VeskaCredentialCard::row(const VeskaCredential& c) {
    const std::string index = std::to_string(c.index);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    a11y::setKey(*box, "veska-credential-row-" + index);
    box->pack_start(*veskaCardLabel(VeskaCredential::typeLabel(c.type)), Gtk::PACK_SHRINK);
    box->pack_start(*veskaCardLabel(c.number, "veska-muted", "veska-credential-number-" + index), Gtk::PACK_SHRINK);
    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    chips->pack_start(*statusChip(*this, c.status, "veska-credential-status-" + index), Gtk::PACK_SHRINK);
    if (c.state) chips->pack_start(*veskaCardChip("map", *c.state, "veska-credential-state-" + index), Gtk::PACK_SHRINK);
    box->pack_start(*chips, Gtk::PACK_SHRINK);
    std::string dates;
    if (c.issued) dates = "Issued " + *c.issued;
    if (c.expires) dates += (dates.empty() ? "" : " \u00B7 ") + std::string("Expires ") + *c.expires;
    if (!dates.empty()) box->pack_start(*veskaCardLabel(dates, "veska-muted veska-small", "veska-credential-dates-" + index), Gtk::PACK_SHRINK);
    std::string spoken = VeskaCredential::typeLabel(c.type) + " " + c.number;
    if (c.state) spoken += ", " + *c.state;
    spoken += ", " + statusLabel(c.status);
    a11y::merge(*box, spoken);
    return box;
}

void VeskaCredentialCard::startAdding() {
    if (formOpen_ || !flow_.editing() || !offersAdd()) return;
    formOpen_ = true;
    refresh();
    number_.grab_focus();
}

bool VeskaCredentialCard::validate() {
    numberError_.reset();
    dateError_.reset();
    if (dentalTrim(number_.get_text()).empty()) numberError_ = kNumberMissing;
    const std::string expiry = dentalTrim(expires_.get_text());
    static const std::regex date("^[0-9]{4}-[0-9]{2}-[0-9]{2}$");
    if (!expiry.empty() && !std::regex_match(expiry, date)) dateError_ = kBadDate;
    return !numberError_ && !dateError_;
}

Json VeskaCredentialCard::arguments() const {
    std::string type = const_cast<Gtk::ComboBoxText&>(type_).get_active_id();
    if (type.empty()) type = "license";
    Json out{{"type", type}, {"number", dentalTrim(number_.get_text())}};
    if (auto s = dentalTrim(state_.get_text()); !s.empty()) out["state"] = s;
    if (auto e = dentalTrim(expires_.get_text()); !e.empty()) out["expires_at"] = e;
    return out;
}

platform::Future<void> VeskaCredentialCard::submit() {
    if (!formOpen_ || !flow_.editing()) co_return;
    if (!validate()) {
        refresh();
        co_return;
    }
    auto reviewing = flow_.review(arguments(), addTool_);
    co_await std::move(reviewing);
}

void VeskaCredentialCard::refresh() {
    const bool adding = formOpen_ && flow_.editing();
    const bool previewing = flow_.previewing();
    add_->set_visible(offersAdd() && !formOpen_);
    form_.set_visible(offersAdd() && (adding || previewing));
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&type_, &number_, &state_, &expires_}) w->set_sensitive(adding);
    veskaShowError(numberErrorLine_, numberError_);
    veskaShowError(dateErrorLine_, dateError_);
    veskaShowError(errorLine_, flow_.error());
    controls_.showReview(offersAdd() && (adding || previewing), previewing);
    controls_.previewNote().set_visible(flow_.proposal().has_value());
    controls_.showEdit(flow_.proposal().has_value() && flow_.confirming());
}

platform::genui::CatalogItem buildCredentialCardItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    auto previewTool = operations.previewTool;
    auto runTool = operations.runTool;
    Json credential = schema::object(
        {{"id", schema::string("Identifier of the stored credential.")},
         {"type", schema::string("What kind of credential this is.", {"license", "dea", "npi", "cert"})},
         {"number", schema::string("The credential number as issued.")},
         {"state", schema::string("Issuing state or jurisdiction, e.g. NC.")},
         {"issuedAt", schema::string("Date it was issued, as YYYY-MM-DD.")},
         {"expiresAt", schema::string("Date it expires, as YYYY-MM-DD.")},
         {"status", schema::string("Current standing as determined by the server. Never inferred on the device.",
                                   {"valid", "expiring", "expired", "unverified"})}},
        {"type", "number", "status"});
    return {"CredentialCard",
            schema::object({{"credentials", schema::list(credential, "The credentials on file, in the order to show them.")},
                            {"addTool", schema::string("Tool previewed when the user adds a credential, normally "
                                                       "add_my_credential. Omit for a read-only list.")},
                            {"verifyNote", schema::string("The verification disclaimer, shown verbatim. A default is used "
                                                          "when this is omitted; it is never absent.")}},
                           {"credentials"},
                           "The licences, registrations and certifications on the user\u2019s profile, with their "
                           "current status. Adding one only previews the change; a separate confirmation performs the "
                           "write."),
            [previewTool, runTool](ComponentContext& context) -> Gtk::Widget* {
                return Gtk::make_managed<VeskaCredentialCard>(context.data, previewTool, runTool);
            }};
}

}  // namespace quorvane
