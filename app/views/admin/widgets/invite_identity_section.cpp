#include "app/views/admin/widgets/invite_identity_section.h"

#include <utility>

#include "app/config/root/root_providers.h"
#include "app/services/providers/user_management_providers.h"
#include "app/services/user_management_service.h"
#include "app/utils/extensions/string_ext.h"
#include "app/utils/input_validators.h"
#include "app/utils/unicode_text.h"
#include "app/utils/validators/npi_validator.h"
#include "app/views/admin/widgets/invite_identity_rules.h"
#include "app/views/shared/npi/npi_locked_name_field.h"
#include "app/views/shared/npi/npi_lookup_debouncer.h"
#include "app/views/shared/npi/npi_registry_link.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/best_effort.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/animated_size.h"
#include "platform/ui/tween.h"

namespace quorvane {
namespace {

constexpr const char* kKey = "adminInvite";
constexpr const char* kUnavailable = "Registry lookup unavailable. Enter their details by hand.";
constexpr const char* kNotFound = "No individual provider found for this NPI. Enter their details by hand.";
constexpr const char* kPhoneNote = "From the NPI record's practice listing. Clear it if it is not their own number.";
constexpr auto kEmailDelay = std::chrono::milliseconds(500);

std::string key(const std::string& name) { return std::string(kKey) + "." + name; }

std::string trimmed(const std::optional<std::string>& text) { return text ? text::trim(*text) : std::string(); }

}  // namespace

std::string inviteRecordDisplayName(const NpiProviderInfo& record) {
    return StringHelpers::titleCaseName(record.fullName());
}

std::optional<std::string> inviteRecordPracticeLine(const NpiProviderInfo& record) {
    const std::string practice = trimmed(record.practiceName);
    if (!practice.empty()) return practice;
    const std::string city = trimmed(record.city);
    const std::string state = trimmed(record.state);
    if (!city.empty() && !state.empty()) return city + ", " + state;
    if (!city.empty()) return city;
    if (!state.empty()) return state;
    return std::nullopt;
}

std::vector<std::string> inviteRecordDescribe(const NpiProviderInfo& record) {
    std::vector<std::string> out;
    if (std::string c = trimmed(record.credential); !c.empty()) out.push_back(std::move(c));
    if (std::string s = trimmed(record.specialty); !s.empty()) out.push_back(std::move(s));
    if (auto p = inviteRecordPracticeLine(record)) out.push_back(std::move(*p));
    return out;
}

InviteIdentitySection::InviteIdentitySection(platform::ProviderContainer& container, Hooks hooks)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container), hooks_(std::move(hooks)) {
    npi_ = Gtk::make_managed<InviteNpiField>(kKey, [this] { lookupNpi(); });
    npi_->entry().signal_changed().connect([this] {
        if (!writing_) onNpiChanged();
    });
    pack_start(*npi_, Gtk::PACK_SHRINK);

    match_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    match_->get_style_context()->add_class("invite-match");
    a11y::setKey(*match_, key("npiMatch"));
    auto* verified = Gtk::make_managed<MIcon>("verified", 20);
    verified->get_style_context()->add_class("invite-match-icon");
    a11y::exclude(*verified);
    match_->pack_start(*verified, Gtk::PACK_SHRINK);
    auto* matchTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    matchName_ = inviteLabel("", "invite-semibold");
    matchDetail_ = inviteLabel("", "invite-muted");
    matchDetail_->set_no_show_all(true);
    matchTexts->pack_start(*matchName_, Gtk::PACK_SHRINK);
    matchTexts->pack_start(*matchDetail_, Gtk::PACK_SHRINK);
    match_->pack_start(*matchTexts, Gtk::PACK_EXPAND_WIDGET);
    match_->show_all();
    match_->set_no_show_all(true);
    pack_start(*match_, Gtk::PACK_SHRINK);

    manual_ = Gtk::make_managed<Gtk::Button>("Enter name manually");
    manual_->set_image_from_icon_name("document-edit-symbolic");
    manual_->set_always_show_image(true);
    manual_->get_style_context()->add_class("flat");
    manual_->set_halign(Gtk::ALIGN_START);
    a11y::setKey(*manual_, key("enterNameManually"));
    manual_->signal_clicked().connect([this] { revealNameFields(); });
    manual_->show_all();
    manual_->set_no_show_all(true);
    pack_start(*manual_, Gtk::PACK_SHRINK);

    auto* link = Gtk::make_managed<NpiRegistryLink>();
    link->set_halign(Gtk::ALIGN_START);
    pack_start(*link, Gtk::PACK_SHRINK);

    licensure_ = Gtk::make_managed<InviteLicensureCard>(key("licensedDentist"), [this](bool on) {
        licensed_ = on;
        licensureSetByHand_ = true;
        notify();
    });
    pack_start(*licensure_, Gtk::PACK_SHRINK);

    // The name area grows and shrinks with what it holds.
    nameSize_ = Gtk::make_managed<platform::AnimatedSize>();
    nameArea_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    nameSize_->add(*nameArea_);
    nameSize_->set_no_show_all(true);
    nameSize_->setSize(platform::AnimatedSize::followChild, 0);
    pack_start(*nameSize_, Gtk::PACK_SHRINK);

    firstBuffer_ = Gtk::EntryBuffer::create();
    lastBuffer_ = Gtk::EntryBuffer::create();
    namesRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    namesRow_->set_homogeneous(true);
    nameArea_->pack_start(*namesRow_, Gtk::PACK_SHRINK);
    firstBuffer_->property_text().signal_changed().connect([this] {
        if (!writing_) notify();
    });
    lastBuffer_->property_text().signal_changed().connect([this] {
        if (!writing_) notify();
    });
    buildNames();

    preferred_ = Gtk::make_managed<InviteTextField>(InviteTextField::Params{.key = key("preferredName"),
                                                                            .label = "Preferred First Name",
                                                                            .placeholder = "What colleagues call them",
                                                                            .capitalizeWords = true});
    preferred_->setHelp(std::string("Editable. The registry only knows the legal name."));
    preferred_->entry().signal_changed().connect([this] {
        if (!writing_) notify();
    });
    nameArea_->pack_start(*preferred_, Gtk::PACK_SHRINK);

    email_ = Gtk::make_managed<InviteTextField>(InviteTextField::Params{.key = key("email"),
                                                                        .label = "Email Address *",
                                                                        .placeholder = "name@example.com",
                                                                        .purpose = Gtk::INPUT_PURPOSE_EMAIL});
    emailSpinner_ = Gtk::make_managed<Gtk::Spinner>();
    a11y::setName(*emailSpinner_, "Checking for an open invitation");
    emailSpinner_->set_no_show_all(true);
    email_->trailing().pack_start(*emailSpinner_, Gtk::PACK_SHRINK);
    email_->entry().signal_changed().connect([this] {
        if (!writing_) onEmailChanged();
    });
    nameArea_->pack_start(*email_, Gtk::PACK_SHRINK);
    existing_ = inviteNoticeBox(key("existingInvite"), "info", "invite-notice-warning", existingText_);
    auto* view = Gtk::make_managed<Gtk::Button>("View Invites");
    view->get_style_context()->add_class("flat");
    view->set_valign(Gtk::ALIGN_CENTER);
    view->signal_clicked().connect([this] {
        if (platform::Router* router = platform::routerOf(*this)) (void)router->push("/admin/users?tab=invites");
    });
    existing_->pack_end(*view, Gtk::PACK_SHRINK);
    view->show();
    existing_->set_no_show_all(true);
    nameArea_->pack_start(*existing_, Gtk::PACK_SHRINK);

    auto* contactRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    contactRow->set_homogeneous(true);
    phone_ = Gtk::make_managed<InviteTextField>(
        InviteTextField::Params{.key = key("phone"), .label = "Phone Number", .purpose = Gtk::INPUT_PURPOSE_PHONE});
    phone_->entry().signal_changed().connect([this] {
        if (writing_) return;
        phoneFromRegistry_ = false;
        notify();
    });
    position_ = Gtk::make_managed<InviteTextField>(InviteTextField::Params{.key = key("position"),
                                                                           .label = "Position / Specialty",
                                                                           .placeholder = "e.g. General Dentist",
                                                                           .capitalizeWords = true});
    position_->entry().signal_changed().connect([this] {
        if (!writing_) notify();
    });
    contactRow->pack_start(*phone_, Gtk::PACK_EXPAND_WIDGET);
    contactRow->pack_start(*position_, Gtk::PACK_EXPAND_WIDGET);
    nameArea_->pack_start(*contactRow, Gtk::PACK_SHRINK);

    preview_ = Gtk::make_managed<InvitePreviewBox>(key("prefillPreview"));
    nameArea_->pack_start(*preview_, Gtk::PACK_SHRINK);
    nameArea_->show_all();

    // Not managed: the form packs it where it shows it, and it goes with us.
    faculty_ = std::make_unique<InviteFacultyBlock>(
        kKey,
        [this](std::optional<InviteFacultyTitle> title) {
            facultyTitle_ = title;
            notify();
        },
        [this] {
            if (!writing_) notify();
        });
    show_all();
    refresh();
}

InviteIdentitySection::~InviteIdentitySection() {
    disposed_ = true;
    lifetime_.end();
    emailTimer_.cancel();
    if (debouncer_) debouncer_->dispose();
}

Gtk::Widget& InviteIdentitySection::nameArea() { return *nameSize_; }

NpiLookupDebouncer& InviteIdentitySection::debouncer() {
    if (!debouncer_) debouncer_ = std::make_unique<NpiLookupDebouncer>([this](const std::string&) { lookupNpi(); });
    return *debouncer_;
}

void InviteIdentitySection::notify() {
    if (disposed_) return;
    if (hooks_.changed)
        hooks_.changed();
    else
        refresh();
}

void InviteIdentitySection::setInputs(InviteIdentityInputs inputs) { inputs_ = std::move(inputs); }

std::string InviteIdentitySection::npiDigits() const { return text::digitsOf(npi_->entry().get_text().raw()); }

bool InviteIdentitySection::canLookupNpi() const {
    return !inputs_.submitting && !checking_ && npiDigits().size() == 10;
}

bool InviteIdentitySection::npiRequired() const {
    return inputs_.memberType && inputs_.memberType->npiPolicy() == NpiPolicy::required;
}

bool InviteIdentitySection::licensedDentist() const { return npiRequired() || licensed_; }

bool InviteIdentitySection::showNameFields() const {
    const bool namesHaveText =
        !text::trim(firstBuffer_->get_text().raw()).empty() || !text::trim(lastBuffer_->get_text().raw()).empty();
    return !licensedDentist() || namesRevealed_ || namesHaveText;
}

NpiIdentityLock InviteIdentitySection::identityLock() const {
    return NpiIdentityLock::resolved(checking_, lookedUpNpi_, npi_->entry().get_text(),
                                     record_ ? &*record_ : nullptr);
}

std::string InviteIdentitySection::effectiveFacultyTitle() const {
    if (!inputs_.memberType || !inputs_.memberType->facultyType() || !facultyTitle_) return "";
    if (*facultyTitle_ == InviteFacultyTitle::other) return faculty_->titleField().trimmed();
    return std::string(facultyTitle_->label());
}

std::optional<std::string> InviteIdentitySection::validateNpi(const std::string& value) const {
    const std::string v = text::trim(value);
    if (!v.empty()) return NPIValidator::validateNPIEntry(v);
    if (!licensedDentist()) return std::nullopt;
    return npiRequired() ? "Dentists must have an NPI on file" : "A licensed dentist must have an NPI on file";
}

std::optional<std::string> InviteIdentitySection::emailDomainWarning() const {
    return inviteEmailDomainWarning(email_->trimmed(), inputs_.allowedDomains);
}

std::optional<std::string> InviteIdentitySection::nppesContextLine() const {
    if (!record_) return std::nullopt;
    const std::vector<std::string> parts = inviteRecordDescribe(*record_);
    if (parts.empty()) return std::nullopt;
    std::string out = "NPPES: ";
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? " · " : "") + parts[i];
    return out;
}

std::string InviteIdentitySection::npiHelperText() const {
    if (checking_) return "Checking the registry…";
    if (lookupMessage_) return *lookupMessage_;
    if (record_) return "Found: " + inviteRecordDisplayName(*record_);
    return "Type the 10-digit NPI and we'll fill in their name from the registry.";
}

void InviteIdentitySection::revealNameFields() {
    if (namesRevealed_) return;
    namesRevealed_ = true;
    notify();
}

void InviteIdentitySection::onNpiChanged() {
    debouncer().onChanged(npi_->entry().get_text().raw());
    lookupMessage_.reset();
    record_.reset();
    lookupResult_.reset();
    lookedUpNpi_.reset();
    phoneFromRegistry_ = false;
    notify();
}

void InviteIdentitySection::lookupNpi() {
    if (disposed_ || !canLookupNpi()) return;
    runLookup().ignore();
}

platform::Future<void> InviteIdentitySection::runLookup() {
    const std::string digits = npiDigits();
    const int sequence = debouncer().nextSequence();
    auto alive = lifetime_.token();
    checking_ = true;
    lookupMessage_.reset();
    record_.reset();
    lookupResult_.reset();
    notify();
    std::optional<NpiLookupResult> answer;
    std::string failure;
    try {
        std::shared_ptr<NpiRepository> repository = platform::read(container_, npiRepositoryProvider);
        auto looking = repository->lookupNpi(digits);
        answer = co_await std::move(looking);
    } catch (const NpiLookupException& e) {
        failure = text::trim(e.message.value_or(""));
        answer.reset();
    } catch (...) {
        platform::noteIgnoredFailure("invite npi lookup", std::current_exception());
        answer.reset();
    }
    if (!alive || disposed_) co_return;
    checking_ = false;
    if (!debouncer_ || debouncer_->sequence() != sequence) {
        notify();
        co_return;
    }
    if (!answer || answer->status == NpiLookupStatus::unavailable) {
        namesRevealed_ = true;
        lookupMessage_ = failure.empty() ? std::string(kUnavailable) : failure;
    } else if (answer->status == NpiLookupStatus::notFound || !answer->data) {
        namesRevealed_ = true;
        lookupResult_ = answer;
        lookedUpNpi_ = digits;
        lookupMessage_ = kNotFound;
    } else {
        lookupResult_ = answer;
        applyRecord(*answer->data, digits);
    }
    notify();
}

void InviteIdentitySection::applyRecord(const NpiProviderInfo& record, const std::string& digits) {
    lookupMessage_.reset();
    lookedUpNpi_ = digits;
    record_ = record;
    namesRevealed_ = true;
    writing_ = true;
    const NpiIdentityLock lock = identityLock();
    lock.applyTo([&](const std::string& first) { firstBuffer_->set_text(first); },
                 [&](const std::string& last) { lastBuffer_->set_text(last); });
    if (preferred_->trimmed().empty() && record.firstName && !text::trim(*record.firstName).empty())
        preferred_->entry().set_text(StringHelpers::titleCaseName(text::trim(*record.firstName)));
    if (position_->trimmed().empty() && !trimmed(record.specialty).empty())
        position_->entry().set_text(StringHelpers::titleCaseName(trimmed(record.specialty)));
    if (phone_->trimmed().empty() && !trimmed(record.practicePhone).empty()) {
        phone_->entry().set_text(trimmed(record.practicePhone));
        phoneFromRegistry_ = true;
    }
    writing_ = false;
    if (inviteRegistryIndicatesDentist(record.credential, record.specialty)) {
        if (!licensureSetByHand_) licensed_ = true;
        if (hooks_.registryNamesDentist) hooks_.registryNamesDentist();
    }
}

void InviteIdentitySection::onEmailChanged() {
    const std::string address = email_->trimmed();
    emailTimer_.cancel();
    if (!queriedAddress_ || address != *queriedAddress_) existingInvite_.reset();
    if (!address.empty() && address.find('@') != std::string::npos && address.find('.') != std::string::npos) {
        notify();
        auto alive = lifetime_.token();
        emailTimer_ = platform::EventLoop::current().postDelayed(kEmailDelay, [this, alive, address] {
            if (alive && !disposed_) checkEmailStatus(address).ignore();
        });
        return;
    }
    emailChecking_ = false;
    existingInvite_.reset();
    notify();
}

platform::Future<void> InviteIdentitySection::checkEmailStatus(std::string address) {
    if (queriedAddress_ && *queriedAddress_ == address) co_return;
    auto alive = lifetime_.token();
    emailChecking_ = true;
    notify();
    const std::optional<std::string> application = platform::read(container_, quorvaneApplicationIdProvider);
    if (!application || application->empty()) {
        emailChecking_ = false;
        notify();
        co_return;
    }
    std::optional<AdminInviteModel> found;
    bool failed = false;
    try {
        std::shared_ptr<UserManagementService> service = platform::read(container_, userManagementServiceProvider);
        auto asking = service->checkEmailInviteStatus(address);
        found = co_await std::move(asking);
    } catch (...) {
        platform::noteIgnoredFailure("invite e-mail check", std::current_exception());
        failed = true;
    }
    if (!alive || disposed_) co_return;
    if (!failed && email_->trimmed() == address) {
        queriedAddress_ = address;
        existingInvite_ = std::move(found);
    }
    emailChecking_ = false;
    notify();
}

bool InviteIdentitySection::validate() {
    const std::optional<std::string> npiError = validateNpi(npi_->entry().get_text());
    npi_->setError(npiError);
    const std::optional<std::string> emailError = InputValidators::emailValidator(email_->trimmed());
    email_->setError(emailError);
    // The address is checked whether or not the name area shows: open it so
    // that its error can be seen.
    if (emailError && !showNameFields()) {
        namesRevealed_ = true;
        notify();
    }
    return !npiError && !emailError;
}

InviteIdentityValues InviteIdentitySection::values() const {
    InviteIdentityValues v;
    v.npi = text::trim(npi_->entry().get_text().raw());
    v.firstName = text::trim(firstBuffer_->get_text().raw());
    v.lastName = text::trim(lastBuffer_->get_text().raw());
    v.preferredFirstName = preferred_->trimmed();
    v.email = email_->trimmed();
    v.phone = phone_->trimmed();
    v.position = position_->trimmed();
    v.licensedDentist = licensedDentist();
    v.facultyTitle = effectiveFacultyTitle();
    if (inputs_.memberType && inputs_.memberType->facultyType()) v.facultyDepartment = faculty_->department().trimmed();
    if (record_) {
        v.credential = trimmed(record_->credential);
        v.specialty = trimmed(record_->specialty);
    }
    return v;
}

std::string InviteIdentitySection::confirmationFor(const std::string& address) const {
    if (!record_) return adminInviteConfirmationMessage(address, std::nullopt, std::nullopt, std::nullopt);
    const std::string name = inviteRecordDisplayName(*record_);
    return adminInviteConfirmationMessage(address, name.empty() ? std::nullopt : std::optional<std::string>(name),
                                          record_->credential, inviteRecordPracticeLine(*record_));
}

void InviteIdentitySection::memberTypeChanged(const std::optional<MemberTypeCopy>& type) {
    inputs_.memberType = type;
    licensed_ = type && type->npiPolicy() == NpiPolicy::required;
    licensureSetByHand_ = false;
    if (!type || !type->facultyType()) clearFaculty();
}

void InviteIdentitySection::clearFaculty() {
    facultyTitle_.reset();
    writing_ = true;
    faculty_->titleField().entry().set_text("");
    faculty_->department().entry().set_text("");
    writing_ = false;
}

void InviteIdentitySection::reset() {
    // Emptying the NPI and e-mail runs their listeners: a running lookup's
    // answer is dropped and the e-mail check stops.
    npi_->entry().set_text("");
    email_->entry().set_text("");
    writing_ = true;
    firstBuffer_->set_text("");
    lastBuffer_->set_text("");
    preferred_->entry().set_text("");
    phone_->entry().set_text("");
    position_->entry().set_text("");
    writing_ = false;
    clearFaculty();
    lookupResult_.reset();
    lookedUpNpi_.reset();
    lookupMessage_.reset();
    record_.reset();
    namesRevealed_ = false;
    licensed_ = false;
    licensureSetByHand_ = false;
    phoneFromRegistry_ = false;
    existingInvite_.reset();
    queriedAddress_.reset();
    emailChecking_ = false;
    npi_->setError(std::nullopt);
    email_->setError(std::nullopt);
}

std::vector<InvitePreviewGroup> InviteIdentitySection::previewGroups() const {
    const InviteIdentityValues v = values();
    InvitePreviewGroup signUp{"Pre-filled on their sign-up form", {}};
    signUp.rows = {{"First name", v.firstName}, {"Last name", v.lastName}, {"Phone", v.phone}};
    if (inputs_.spaceChosen) signUp.rows.push_back({"NPI", v.npi});
    signUp.rows.push_back({"Email", v.email});
    InvitePreviewGroup profile{"Saved to their profile when they accept", {}};
    profile.rows = {{"Goes by", v.preferredFirstName}, {"Position", v.position}};
    if (!inputs_.spaceChosen) profile.rows.push_back({"NPI", v.npi});
    if (inputs_.spaceChosen) {
        profile.rows.push_back(
            {"Member type", inputs_.memberType ? std::string(inputs_.memberType->label()) : std::string()});
        profile.rows.push_back({"Licensed dentist", v.licensedDentist ? "Yes" : ""});
        if (inputs_.memberType && inputs_.memberType->facultyType()) {
            std::string school;
            if (inputs_.facultySchool && inputs_.facultySchool->contains("name"))
                school = (*inputs_.facultySchool)["name"].get<std::string>();
            profile.rows.push_back({"School", school});
            profile.rows.push_back({"Department", v.facultyDepartment});
        }
    }
    return {signUp, profile};
}

void InviteIdentitySection::buildNames() {
    const NpiIdentityLock lock = identityLock();
    const std::pair<bool, bool> wanted{lock.firstName.has_value(), lock.lastName.has_value()};
    if (builtLock_ && *builtLock_ == wanted) return;
    builtLock_ = wanted;
    for (Gtk::Widget* child : namesRow_->get_children()) {
        namesRow_->remove(*child);
        delete child;
    }
    first_ = Gtk::make_managed<NpiLockedNameField>(NpiLockedNameField::Params{
        .controller = firstBuffer_, .label = "First Name", .locked = wanted.first, .autofillHint = "givenName"});
    last_ = Gtk::make_managed<NpiLockedNameField>(NpiLockedNameField::Params{
        .controller = lastBuffer_, .label = "Last Name", .locked = wanted.second, .autofillHint = "familyName"});
    a11y::setKey(first_->entry(), key("firstName"));
    a11y::setKey(last_->entry(), key("lastName"));
    namesRow_->pack_start(*first_, Gtk::PACK_EXPAND_WIDGET);
    namesRow_->pack_start(*last_, Gtk::PACK_EXPAND_WIDGET);
    namesRow_->show();
}

void InviteIdentitySection::setNameArea(bool shown) {
    if (shown == nameAreaShown_) return;
    nameAreaShown_ = shown;
    platform::TweenOptions options;
    options.duration = std::chrono::milliseconds(200);
    options.curve = platform::Curve::easeOutCubic;
    if (shown) {
        nameSize_->show();
        nameSize_->openToChild(get_allocated_width(), options,
                               [this, alive = lifetime_.token()] { return alive && nameAreaShown_; })
            .ignore();
        return;
    }
    auto done = nameSize_->closeToNothing(options);
    done.then([this, alive = lifetime_.token()](platform::TweenEnd) {
            if (alive && !nameAreaShown_) nameSize_->hide();
        })
        .ignore();
}

void InviteIdentitySection::refresh() {
    if (disposed_) return;
    const bool licensed = licensedDentist();
    npi_->update(licensed ? "NPI Number *" : "NPI Number (optional)", npiHelperText(), checking_, canLookupNpi());
    if (record_) {
        matchName_->set_text(inviteRecordDisplayName(*record_));
        const std::vector<std::string> parts = inviteRecordDescribe(*record_);
        std::string detail;
        for (std::size_t i = 0; i < parts.size(); ++i) detail += (i ? " · " : "") + parts[i];
        matchDetail_->set_text(detail);
        matchDetail_->set_visible(!detail.empty());
        match_->show();
        a11y::setName(*match_, "Found: " + matchName_->get_text());
    } else {
        match_->hide();
    }
    const bool names = showNameFields();
    manual_->set_visible(!names);
    licensure_->update(licensed, npiRequired());
    buildNames();
    setNameArea(names);

    const std::optional<std::string> warning = emailDomainWarning();
    email_->setHelp(warning, "invite-warning-text");
    emailSpinner_->set_visible(emailChecking_);
    if (emailChecking_)
        emailSpinner_->start();
    else
        emailSpinner_->stop();
    if (existingInvite_ && !emailChecking_) {
        email_->entry().set_icon_from_icon_name("dialog-warning-symbolic", Gtk::ENTRY_ICON_SECONDARY);
        existingText_->set_text(inviteExistingWarningText(existingInvite_->sentAt, platform::LoopClock(platform::EventLoop::current()).now()));
        existing_->show();
    } else {
        email_->entry().unset_icon(Gtk::ENTRY_ICON_SECONDARY);
        existing_->hide();
    }
    phone_->setHelp(phoneFromRegistry_ ? std::optional<std::string>(kPhoneNote) : std::nullopt);
    faculty_->update(facultyTitle_);

    std::optional<std::string> note;
    if (!inputs_.spaceChosen && !text::trim(npi_->entry().get_text().raw()).empty())
        note = "Without a space, the NPI is not pre-filled on the sign-up form. Pick a space above to pre-fill it "
               "there too.";
    preview_->show(previewGroups(), note, nppesContextLine());
    set_sensitive(!inputs_.submitting);
    faculty_->set_sensitive(!inputs_.submitting);
}

}  // namespace quorvane
