#include "app/views/spaces/details_form/space_details_form.h"

#include <glibmm/markup.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/handle/handle_repository.h"
#include "app/utils/uuid_text.h"
#include "app/views/profile_photo/profile_photo_editing.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/spaces/controller/spaces_mutations.h"
#include "app/views/spaces/details_form/space_form_texts.h"
#include "app/views/spaces/details_form/space_handle_field.h"
#include "app/views/spaces/details_form/space_visibility_choice.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/share/space_feedback.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/permission_aware.h"
#include "app/widgets/shared/shared_screens.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

// The information and read-only boxes of the type section: bordered, curved.
void ensureTypeBoxStyles() {
    static bool added = false;
    if (added) return;
    added = platform::addStylesAboveTheme(
        ".space-type-box { border: 1px solid alpha(currentColor, 0.25); border-radius: 12px; padding: 12px; }");
}

Gtk::Label* formLabel(const std::string& text, const char* cssClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cssClass) l->get_style_context()->add_class(cssClass);
    return l;
}

Gtk::Label* formErrorLine(const char* name) {
    auto* l = formLabel("", "error");
    l->set_name(name);
    l->set_no_show_all(true);
    return l;
}

// A titled part of the form: title, muted subtitle, then its content.
Gtk::Box* formSection(const std::string& title, const std::string& subtitle, Gtk::Label** subtitleOut = nullptr) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_margin_top(20);
    box->set_margin_start(16);
    box->set_margin_end(16);
    auto* t = Gtk::make_managed<Gtk::Label>();
    t->set_markup("<span size='large' weight='600'>" + Glib::Markup::escape_text(title) + "</span>");
    t->set_xalign(0);
    a11y::setRole(*t, ATK_ROLE_HEADING);
    box->pack_start(*t, Gtk::PACK_SHRINK);
    auto* s = formLabel(subtitle, "dim-label");
    box->pack_start(*s, Gtk::PACK_SHRINK);
    if (subtitleOut) *subtitleOut = s;
    return box;
}

}  // namespace

// ---------------------------------------------------------------------------
// Template picker and type section

TemplatePicker::TemplatePicker(std::optional<std::string> templateId, std::function<void(std::string)> onChange,
                               bool enabled)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    set_name("space-template-picker");
    auto* chips = Gtk::make_managed<Gtk::FlowBox>();
    chips->set_column_spacing(8);
    chips->set_row_spacing(4);
    chips->set_selection_mode(Gtk::SELECTION_NONE);
    chips->set_homogeneous(false);
    chips->set_max_children_per_line(7);
    for (const std::string& id : spaceTemplateIds()) {
        auto* chip = Gtk::make_managed<Gtk::ToggleButton>(humanizeSpaceTemplateId(id));
        chip->set_name("space-template-" + id);
        // The design system's filter chip look on a toggle.
        chip->get_style_context()->add_class("m-chip");
        chip->get_style_context()->add_class("selectable");
        if (templateId == id) chip->get_style_context()->add_class("selected");
        chip->set_active(templateId == id);
        chip->set_sensitive(enabled);
        chip->signal_toggled().connect([this, chip, id, onChange] {
            if (building_) return;
            // A chip stays as the chosen template says; the owner rebuilds.
            building_ = true;
            chip->set_active(!chip->get_active());
            building_ = false;
            if (onChange) onChange(id);
        });
        chips_[id] = chip;
        chips->add(*chip);
    }
    pack_start(*chips, Gtk::PACK_SHRINK);
    auto* info = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    info->set_name("space-template-info");
    ensureTypeBoxStyles();
    info->get_style_context()->add_class("space-type-box");
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-information-symbolic", Gtk::ICON_SIZE_BUTTON);
    icon->set_valign(Gtk::ALIGN_START);
    info->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    infoTitle_ = Gtk::make_managed<Gtk::Label>();
    infoTitle_->set_markup("<b>" + Glib::Markup::escape_text(spaceTypeLabel(templateId)) + "</b>");
    infoTitle_->set_xalign(0);
    infoDescription_ =
        formLabel(templateId ? spaceTemplateDescription(*templateId) : std::string("No type set. Pick one above."));
    texts->pack_start(*infoTitle_, Gtk::PACK_SHRINK);
    texts->pack_start(*infoDescription_, Gtk::PACK_SHRINK);
    info->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*info, Gtk::PACK_SHRINK);
    building_ = false;
}

Gtk::ToggleButton* TemplatePicker::chip(const std::string& id) const {
    auto it = chips_.find(id);
    return it == chips_.end() ? nullptr : it->second;
}

SpaceTypeSection::SpaceTypeSection(std::optional<std::string> templateId, bool editing, bool isQuorvaneAdmin,
                                   std::function<void(std::string)> onChange, bool enabled)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("space-type-section");
    if (isQuorvaneAdmin) {
        auto* section = formSection("Space type",
                                    "Managed by Quorvane. The type sets the category header this space is listed "
                                    "under in Discover.");
        picker_ = Gtk::make_managed<TemplatePicker>(templateId, std::move(onChange), enabled);
        section->pack_start(*picker_, Gtk::PACK_SHRINK);
        pack_start(*section, Gtk::PACK_SHRINK);
    } else if (editing) {
        auto* section = formSection("Space type", "Contact Quorvane to change the space type");
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        box->set_name("space-type-read-only");
        box->set_size_request(-1, 48);
        ensureTypeBoxStyles();
        box->get_style_context()->add_class("space-type-box");
        auto* lock = Gtk::make_managed<Gtk::Image>();
        lock->set_from_icon_name("changes-prevent-symbolic", Gtk::ICON_SIZE_BUTTON);
        box->pack_start(*lock, Gtk::PACK_SHRINK);
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_markup("<b>" + Glib::Markup::escape_text(spaceTypeLabel(templateId)) + "</b>");
        label->set_xalign(0);
        box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
        a11y::merge(*box, "Space type: " + spaceTypeLabel(templateId) + ". Contact Quorvane to change the space type.");
        readOnly_ = box;
        section->pack_start(*box, Gtk::PACK_SHRINK);
        pack_start(*section, Gtk::PACK_SHRINK);
    }
    show_all();
}

// ---------------------------------------------------------------------------
// The form

SpaceDetailsFormBody::SpaceDetailsFormBody(platform::ProviderContainer& container, std::optional<SpaceModel> space,
                                           bool embedded, const platform::Clock* clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      space_(std::move(space)),
      embedded_(embedded),
      clock_(clock ? clock : &platform::Clock::system()) {
    set_name("space-details-form");
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, currentUIDAsyncProvider, [this](const auto& value) {
        const std::string* uid = value.valueOrNull();
        const std::string next = uid ? *uid : std::string();
        if (next == currentUid_) return;
        currentUid_ = next;
        if (form_) refresh();
    });
    platform::ProviderBinding::watch(*this, container_, isQuorvaneAdminProvider, [this](const auto&) {
        if (form_) rebuildTypeSection();
    });
    platform::ProviderBinding::watch(*this, container_, spacesMutationsProvider, [this](const auto& state) {
        const bool busy = state.isLoading();
        if (busy == saving_) return;
        saving_ = busy;
        if (!form_) return;
        refresh();
        // The chips take their enabled state when built: a picker built while
        // the writes were still starting up would stay inert.
        rebuildTypeSection();
    });
    platform::ProviderBinding::watch(*this, container_, allUsersControllerProvider, [this](const auto& users) {
        if (users.isLoading() && !users.hasValue()) {
            if (form_ == nullptr) showUsersState();
            return;
        }
        if (!users.hasValue()) {
            if (form_ != nullptr) return;
            if (usersState_) platform::discardChild(*this, *usersState_);
            usersState_ = Gtk::make_managed<ErrorScreen>(ErrorScreen::Params{.title = "Something went wrong"});
            pack_start(*usersState_, Gtk::PACK_EXPAND_WIDGET);
            usersState_->show_all();
            return;
        }
        if (form_ == nullptr) buildForm();
    });
    platform::addPostFrameCallback([this, alive] {
        if (!alive) return;
        if (space_) {
            editing_ = true;
            fillFromSpace();
        }
    });
}

SpaceDetailsFormBody::~SpaceDetailsFormBody() { lifetime_.end(); }

void SpaceDetailsFormBody::showUsersState() {
    if (usersState_) return;
    usersState_ = Gtk::make_managed<LoadingScreen>(std::string("Loading..."));
    pack_start(*usersState_, Gtk::PACK_EXPAND_WIDGET);
    usersState_->show_all();
}

bool SpaceDetailsFormBody::isAdmin() const {
    const auto value = platform::read(container_, isQuorvaneAdminProvider);
    const bool* admin = value.valueOrNull();
    return admin != nullptr && *admin;
}

bool SpaceDetailsFormBody::showsPeerViewing() const {
    return space_ && space_->subspaceKind == SubspaceKind::course && space_->hasPeerViewingEnabled;
}

bool SpaceDetailsFormBody::showsReferralForm() const {
    if (!space_ || !space_->hasReferralFormUrl) return false;
    return space_->subspaceKind == SubspaceKind::practiceLocation || space_->templateId == "private_practice" ||
           space_->templateId == "dso";
}

Gtk::Widget* SpaceDetailsFormBody::section(const std::string& title) const {
    auto it = sections_.find(title);
    if (it == sections_.end() || !it->second->get_visible()) return nullptr;
    return it->second;
}

void SpaceDetailsFormBody::buildForm() {
    if (usersState_) {
        platform::discardChild(*this, *usersState_);
        usersState_ = nullptr;
    }
    scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    form_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    form_->set_margin_bottom(24);
    if (!embedded_) {
        form_->set_halign(Gtk::ALIGN_CENTER);
        form_->set_valign(Gtk::ALIGN_START);
        form_->set_size_request(800, -1);
    }
    scroller_->add(*form_);
    pack_start(*scroller_, Gtk::PACK_EXPAND_WIDGET);

    logoSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    logoSlot_->set_halign(Gtk::ALIGN_CENTER);
    logoSlot_->set_margin_top(20);
    form_->pack_start(*logoSlot_, Gtk::PACK_SHRINK);

    auto* basics = formSection("Basics", "Name and describe the space. Both are required.");
    basics->pack_start(*formLabel("Space name *"), Gtk::PACK_SHRINK);
    name_ = Gtk::make_managed<Gtk::Entry>();
    name_->set_name("space-name");
    name_->set_placeholder_text("e.g. Northside Endodontic Study Club");
    a11y::setName(*name_, "Space name *");
    basics->pack_start(*name_, Gtk::PACK_SHRINK);
    nameError_ = formErrorLine("space-name-error");
    basics->pack_start(*nameError_, Gtk::PACK_SHRINK);
    basics->pack_start(*formLabel("Description *"), Gtk::PACK_SHRINK);
    description_ = Gtk::make_managed<Gtk::TextView>();
    description_->set_name("space-description");
    a11y::setName(*description_, "Description *");
    a11y::setDescription(*description_, "What is this space for, and who should be in it?");
    basics->pack_start(*spaceTextArea(*description_, "What is this space for, and who should be in it?", 96),
                       Gtk::PACK_SHRINK);
    descriptionError_ = formErrorLine("space-description-error");
    basics->pack_start(*descriptionError_, Gtk::PACK_SHRINK);
    name_->signal_activate().connect([this] { description_->grab_focus(); });
    sections_["Basics"] = basics;
    form_->pack_start(*basics, Gtk::PACK_SHRINK);

    auto* handle = formSection("Handle",
                               "A short link people can share and type. Unique across all spaces and people on Quorvane.");
    handleSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    handle->pack_start(*handleSlot_, Gtk::PACK_SHRINK);
    handle->set_no_show_all(true);
    sections_["Handle"] = handle;
    form_->pack_start(*handle, Gtk::PACK_SHRINK);

    auto* finding = formSection("Finding and joining", "You can change both of these later.", &findingSubtitle_);
    visibilityChoice_ = Gtk::make_managed<SpaceVisibilityChoice>(
        isPrivate_, visibility_,
        [this](bool hidden, std::string policy) {
            isPrivate_ = hidden;
            visibility_ = std::move(policy);
        },
        !saving_);
    finding->pack_start(*visibilityChoice_, Gtk::PACK_SHRINK);
    sections_["Finding and joining"] = finding;
    form_->pack_start(*finding, Gtk::PACK_SHRINK);

    auto* privacy = formSection("Class privacy",
                                "Students always see their own cases and anything faculty post to the class.");
    auto* switchRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* switchTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    switchTexts->pack_start(*formLabel("Let students view each other's cases"), Gtk::PACK_SHRINK);
    switchTexts->pack_start(*formLabel("Grades and feedback always stay private, even when this is on.", "dim-label"),
                            Gtk::PACK_SHRINK);
    switchRow->pack_start(*switchTexts, Gtk::PACK_EXPAND_WIDGET);
    peerSwitch_ = Gtk::make_managed<Gtk::Switch>();
    peerSwitch_->set_name("course-peer-viewing-switch");
    peerSwitch_->set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(*peerSwitch_, "Let students view each other's cases");
    peerSwitch_->property_active().signal_changed().connect([this] { peerViewing_ = peerSwitch_->get_active(); });
    switchRow->pack_end(*peerSwitch_, Gtk::PACK_SHRINK);
    privacy->pack_start(*switchRow, Gtk::PACK_SHRINK);
    privacy->set_no_show_all(true);
    sections_["Class privacy"] = privacy;
    form_->pack_start(*privacy, Gtk::PACK_SHRINK);

    auto* referrals = formSection(
        "Referrals", std::string("Link to your own referral form (your practice system, an online form or a fax page). "
                                 "Colleagues see \"Refer to this practice\" and send the referral there. Leave empty "
                                 "to hide it."));
    referrals->pack_start(*formLabel("Referral form link"), Gtk::PACK_SHRINK);
    referral_ = Gtk::make_managed<Gtk::Entry>();
    referral_->set_name("space-referral-form-url");
    referral_->set_placeholder_text("https://www.yourpractice.com/refer");
    referral_->set_input_purpose(Gtk::INPUT_PURPOSE_URL);
    a11y::setName(*referral_, "Referral form link");
    referrals->pack_start(*referral_, Gtk::PACK_SHRINK);
    referralError_ = formErrorLine("space-referral-form-url-error");
    referrals->pack_start(*referralError_, Gtk::PACK_SHRINK);
    referrals->set_no_show_all(true);
    sections_["Referrals"] = referrals;
    form_->pack_start(*referrals, Gtk::PACK_SHRINK);

    typeSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    form_->pack_start(*typeSlot_, Gtk::PACK_SHRINK);

    submit_ = Gtk::make_managed<Gtk::Button>("Create Space");
    submit_->set_name("space-details-submit");
    styleSpaceButton(*submit_, "filled");
    submit_->set_size_request(-1, 48);
    submit_->set_margin_top(24);
    submit_->set_margin_start(16);
    submit_->set_margin_end(16);
    submit_->signal_clicked().connect([this] { (void)submit(); });
    form_->pack_start(*submit_, Gtk::PACK_SHRINK);

    show_all();
    rebuildLogo();
    rebuildTypeSection();
    if (editing_) fillFromSpace();
    refresh();
}

void SpaceDetailsFormBody::fillFromSpace() {
    if (!space_ || !form_) return;
    const SpaceModel& s = *space_;
    name_->set_text(s.name);
    description_->get_buffer()->set_text(s.description);
    isPrivate_ = s.isPrivate;
    visibility_ = normalizedJoinPolicy(s.visibility);
    templateId_ = s.templateId;
    type_ = s.type;
    peerViewing_ = s.peerViewingEnabled;
    peerSwitch_->set_active(peerViewing_);
    referral_->set_text(s.referralFormUrl.value_or(""));
    rebuildLogo();
    rebuildTypeSection();
    refresh();
}

void SpaceDetailsFormBody::rebuildLogo() {
    if (!logoSlot_) return;
    for (Gtk::Widget* child : logoSlot_->get_children()) platform::discardChild(*logoSlot_, *child);
    ProfileImageEditParams params;
    params.radius = 55;
    params.imageFile = logo_;
    if (!logo_ && editing_ && !removeLogo_ && space_) params.imageUrl = space_->primaryPhotoUrl;
    const bool hasLogo = logo_.has_value() || (space_ && space_->primaryPhotoUrl && !removeLogo_);
    params.showDelete = editing_ && hasLogo && !removeLogo_;
    auto alive = lifetime_.token();
    params.onImagePicked = [this, alive](std::optional<PickedFile> file) {
        if (alive) pickLogo(std::move(file));
    };
    params.onDelete = [this, alive] {
        if (alive) requestLogoRemoval();
    };
    auto* view = Gtk::make_managed<ProfileImageEditView>(std::move(params));
    view->set_name("space-logo-picker");
    logoSlot_->pack_start(*view, Gtk::PACK_SHRINK);
    logoSlot_->show_all();
}

void SpaceDetailsFormBody::pickLogo(std::optional<PickedFile> file) {
    if (!file) return;
    logo_ = std::move(file);
    removeLogo_ = false;
    Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
        if (alive) rebuildLogo();
    });
}

void SpaceDetailsFormBody::requestLogoRemoval() {
    logo_.reset();
    removeLogo_ = true;
    Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
        if (alive) rebuildLogo();
    });
}

void SpaceDetailsFormBody::setTemplate(std::string id) {
    templateId_ = std::move(id);
    rebuildTypeSection();
}

void SpaceDetailsFormBody::rebuildTypeSection() {
    if (!typeSlot_) return;
    for (Gtk::Widget* child : typeSlot_->get_children()) platform::discardChild(*typeSlot_, *child);
    auto alive = lifetime_.token();
    typeSection_ = Gtk::make_managed<SpaceTypeSection>(
        templateId_, editing_, isAdmin(),
        [this, alive](std::string id) {
            if (alive && !saving_) setTemplate(std::move(id));
        },
        !saving_);
    typeSlot_->pack_start(*typeSection_, Gtk::PACK_SHRINK);
    typeSlot_->show_all();
}

void SpaceDetailsFormBody::refresh() {
    if (!form_) return;
    auto* handleSection = sections_["Handle"];
    const bool showHandle = editing_ && space_ && canSetSpaceHandle(*space_, currentUid_);
    if (showHandle && handleField_ == nullptr) {
        auto alive = lifetime_.token();
        const std::string spaceId = space_->id;
        handleField_ = Gtk::make_managed<SpaceHandleField>(
            platform::read(container_, handleRepositoryProvider), *space_,
            [this, alive, spaceId](std::optional<std::string>) -> platform::Future<void> {
                if (alive) platform::invalidate(container_, spaceDetailProvider(spaceId));
                return platform::makeReadyFuture();
            });
        handleSlot_->pack_start(*handleField_, Gtk::PACK_SHRINK);
    }
    revealSpaceSection(*handleSection, showHandle);
    findingSubtitle_->set_text(editing_ ? "Changing these takes effect immediately for everyone."
                                        : "You can change both of these later.");
    visibilityChoice_->update(isPrivate_, visibility_, !saving_);
    auto* privacy = sections_["Class privacy"];
    revealSpaceSection(*privacy, editing_ && showsPeerViewing());
    peerSwitch_->set_sensitive(!saving_);
    auto* referrals = sections_["Referrals"];
    revealSpaceSection(*referrals, editing_ && showsReferralForm());
    referralError_->set_visible(!referralError_->get_text().empty());
    submit_->set_label(editing_ ? "Update Space" : "Create Space");
    styleSpaceButton(*submit_, "filled");
    submit_->set_sensitive(!saving_);
    // While saving the whole form ignores the pointer.
    form_->set_sensitive(!saving_);
}

bool SpaceDetailsFormBody::validate() {
    bool ok = true;
    auto mark = [&ok](Gtk::Label* line, const std::optional<std::string>& error) {
        line->set_text(error.value_or(""));
        line->set_visible(error.has_value());
        if (error) ok = false;
    };
    mark(nameError_, trimSpaceText(name_->get_text()).empty() ? std::optional<std::string>("Give the space a name")
                                                                 : std::nullopt);
    mark(descriptionError_, trimSpaceText(description_->get_buffer()->get_text()).empty()
                                ? std::optional<std::string>("Add a short description")
                                : std::nullopt);
    if (editing_ && showsReferralForm()) mark(referralError_, spaceReferralFormUrlError(referral_->get_text().raw()));
    return ok;
}

void SpaceDetailsFormBody::scrollToTop() {
    if (!scroller_ || !scroller_->get_realized()) return;
    auto adjustment = scroller_->get_vadjustment();
    const double from = adjustment->get_value();
    platform::TweenOptions options;
    options.duration = std::chrono::milliseconds(250);
    options.curve = platform::Curve::easeOut;
    options.reducedMotion = platform::reducedMotionFor(*this);
    (void)scrollTween_.start(options, [adjustment, from](double t) { adjustment->set_value(platform::lerp(from, 0, t)); });
}

platform::Future<void> SpaceDetailsFormBody::submit() {
    if (!form_ || saving_) co_return;
    if (!validate()) {
        scrollToTop();
        co_return;
    }
    auto mutations = platform::notifier(container_, spacesMutationsProvider);
    if (onSubmitStarted) onSubmitStarted();
    const std::string name = trimSpaceText(name_->get_text());
    const std::string description = trimSpaceText(description_->get_buffer()->get_text());
    if (editing_ && space_) {
        std::optional<std::string> referral;
        if (showsReferralForm()) referral = trimSpaceText(referral_->get_text());
        std::optional<bool> peer;
        if (showsPeerViewing()) peer = peerViewing_;
        SpaceModel changed = space_->copyWith(name, description, isPrivate_, visibility_, type_, templateId_,
                                              referral, peer);
        const bool admin = isAdmin();
        auto saving = mutations->updateSpace(changed, logo_, admin, removeLogo_ && !logo_);
        (void)co_await std::move(saving);
        co_return;
    }
    SpaceModel space;
    space.id = newUuidText();
    space.name = name;
    space.description = description;
    space.type = type_;
    space.templateId = templateId_;
    space.ownerId = currentUid_;
    space.isPrivate = isPrivate_;
    space.visibility = visibility_;
    // Sent in UTC so the server reads the moment, not the local wall time.
    space.createdAt = clock_->now().toUtc();
    auto creating = mutations->createSpace(space, logo_);
    (void)co_await std::move(creating);
}

// ---------------------------------------------------------------------------
// The create page

SpaceDetailsForm::SpaceDetailsForm(platform::ProviderContainer& container, const platform::Clock* clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("space-details-page");
    auto* bar = Gtk::make_managed<PageBar>(
        "Create Space", PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                         .tooltip = [] { return std::string("Back"); },
                                         .visible = [this] { return routerCanGoBack(*this); },
                                         .onPressed = [this] { routerGoBack(*this); }});
    pack_start(*bar, Gtk::PACK_SHRINK);
    body_ = Gtk::make_managed<SpaceDetailsFormBody>(container, std::nullopt, false, clock);
    pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

CreateSpacePage::CreateSpacePage(platform::ProviderContainer& container, const platform::Clock* clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), clock_(clock) {
    set_name("create-space-page");
    auto alive = lifetime_.token();
    PermissionAwareRoute::Params params;
    params.permission = "createSpace";
    params.deniedMessage = kCreateSpaceDenied;
    params.page = [this, alive]() -> Gtk::Widget* {
        form_ = Gtk::make_managed<SpaceDetailsForm>(container_, clock_);
        form_->body()->onSubmitStarted = [this, alive] {
            if (alive) armed_ = true;
        };
        watchResult();
        return form_;
    };
    params.onDenied = [alive](Gtk::Widget& gate) {
        Gtk::Widget* near = &gate;
        platform::addPostFrameCallback([alive, near] {
            if (alive) showSpaceSnackbar(*near, kCreateSpaceDeniedSnack, "warning");
        });
    };
    auto* gate = Gtk::make_managed<PermissionAwareRoute>(std::move(params), &container_);
    pack_start(*gate, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

CreateSpacePage::~CreateSpacePage() { lifetime_.end(); }

void CreateSpacePage::watchResult() {
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, spacesMutationsProvider, [this, alive](const auto& state) {
        if (!alive) return;
        if (state.isLoading()) {
            wasLoading_ = armed_;
            return;
        }
        if (!wasLoading_ || !armed_) return;
        wasLoading_ = false;
        armed_ = false;
        if (state.hasError()) {
            (void)CDialog{.title = "Failed to create space!", .content = "Please try again later."}.show(*this);
            return;
        }
        const bool logoFailed = platform::notifier(container_, spacesMutationsProvider)->logoUploadFailed();
        showSpaceSnackbar(*this, logoFailed ? kSpaceSavedLogoFailed : kSpaceCreated);
        if (!routerGoBack(*this)) {
            if (platform::Router* router = platform::routerOf(*this)) router->go("/");
        }
    });
}

}  // namespace quorvane
