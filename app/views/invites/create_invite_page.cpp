#include "app/views/invites/create_invite_page.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/textview.h>

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/repositories/invite/invite_providers.h"
#include "app/repositories/invite/invite_repository.h"
#include "app/utils/extensions/string_ext.h"
#include "app/utils/input_validators.h"
#include "app/utils/unicode_text.h"
#include "app/views/invites/invite_screen_support.h"
#include "app/views/invites/providers/invite_list_providers.h"
#include "app/widgets/organization/organization_picker.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/async/errors.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

namespace {

constexpr const char* kCreateInviteSendFailed = "Couldn't send the invite. Please try again.";

const InviteContextType kCreateInviteTypes[] = {InviteContextType::organization, InviteContextType::space,
                                                InviteContextType::practice,     InviteContextType::waitlist,
                                                InviteContextType::event,        InviteContextType::application};

const std::vector<std::string>& allOrganizationRoles() {
    static const std::vector<std::string> roles = {"partner", "associate", "locum_tenens",     "employee", "admin",
                                                   "manager", "faculty",   "student",          "resident",
                                                   "program_director",     "researcher",       "member",   "guest"};
    return roles;
}

bool needsContext(const std::optional<InviteContextType>& type) {
    return type == InviteContextType::organization || type == InviteContextType::practice ||
           type == InviteContextType::space;
}

Gtk::Label* createInviteLabel(const std::string& text, const char* cssClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    if (cssClass) label->get_style_context()->add_class(cssClass);
    return label;
}

void clearCreateInviteBox(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

}  // namespace

std::vector<std::string> createInviteRoles(const std::optional<InviteContextType>& type, bool scoped) {
    if (!type) return {};
    switch (*type) {
        case InviteContextType::organization: return allOrganizationRoles();
        case InviteContextType::practice:
            if (scoped) return {"associate", "partner", "locum_tenens", "employee", "manager", "admin"};
            return allOrganizationRoles();
        case InviteContextType::space: return {"admin", "member"};
        case InviteContextType::event: return {"member", "guest"};
        case InviteContextType::waitlist:
        case InviteContextType::application: return {};
    }
    return {};
}

std::optional<std::string> createInviteDefaultRole(const std::optional<InviteContextType>& type) {
    const auto roles = createInviteRoles(type, true);
    auto has = [&](const char* r) { return std::find(roles.begin(), roles.end(), r) != roles.end(); };
    if (type == InviteContextType::practice && has("associate")) return "associate";
    if (has("member")) return "member";
    return std::nullopt;
}

InviteModel createInviteFrom(const std::string& email, const std::string& message,
                             const std::optional<InviteContextType>& type, const std::optional<std::string>& contextId,
                             const std::optional<std::string>& role) {
    InviteModel invite;
    invite.email = text::trim(email);
    if (needsContext(type)) {
        invite.contextType = type;
        invite.contextId = contextId;
    }
    invite.roleOnAccept = role;
    if (!message.empty()) invite.message = message;
    invite.status = InviteStatus::pending;
    invite.accepted = false;
    return invite;
}

std::optional<std::string> createInviteContextId(const std::optional<std::string>& fromRoute) {
    if (!fromRoute || fromRoute->empty()) return std::nullopt;
    if (fromRoute->find_first_of("/?#") != std::string::npos) return std::nullopt;
    return fromRoute;
}

CreateInvitePage::CreateInvitePage(platform::ProviderContainer& container, std::optional<InviteContextType> contextType,
                                   std::optional<std::string> contextId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      type_(contextType),
      contextId_(createInviteContextId(contextId)) {
    scoped_ = type_.has_value() && contextId_.has_value();
    if (scoped_) role_ = createInviteDefaultRole(type_);
    set_name("create-invite-page");
    pack_start(*Gtk::make_managed<PageBar>(scoped_ ? "Invite your team" : "Create Invite",
                                           PageBar::backOr(*this, "/invites")),
               Gtk::PACK_SHRINK);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_vexpand(true);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    body_->set_name("create-invite-body");
    body_->set_valign(Gtk::ALIGN_START);
    body_->set_margin_start(24);
    body_->set_margin_end(24);
    body_->set_margin_top(24);
    body_->set_margin_bottom(24);
    scrolled->add(*Gtk::make_managed<MPageWidth>(640, body_));
    pack_start(*scrolled, Gtk::PACK_EXPAND_WIDGET);

    email_ = Gtk::make_managed<Gtk::Entry>();
    email_->set_name("create-invite-email");
    email_->set_placeholder_text("Enter email address");
    email_->set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
    email_->set_icon_from_pixbuf(MIcon::pixbuf("mail_outline", 18, 0xff666666), Gtk::ENTRY_ICON_PRIMARY);
    a11y::setName(*email_, "Email Address");
    message_ = Gtk::make_managed<Gtk::TextView>();
    message_->set_name("create-invite-message");
    message_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    message_->set_size_request(-1, 72);
    message_->set_accepts_tab(false);
    a11y::setName(*message_, "Message (Optional)");
    auto alive = lifetime_.token();
    message_->get_buffer()->signal_changed().connect([this, alive] {
        if (alive && messageError_) {
            messageError_.reset();
            render();
        }
    });
    // The text fields stay put while the rest of the form is rebuilt, so
    // what was typed stays.
    form_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    form_->pack_start(*createInviteLabel("Email Address", "create-invite-label"), Gtk::PACK_SHRINK);
    form_->pack_start(*email_, Gtk::PACK_SHRINK);
    for (Gtk::Box** slot : {&emailErrorSlot_, &choiceSlot_})
        form_->pack_start(*(*slot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16)), Gtk::PACK_SHRINK);
    form_->pack_start(*createInviteLabel("Message (Optional)", "create-invite-label"), Gtk::PACK_SHRINK);
    auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    frame->get_style_context()->add_class("create-invite-message-frame");
    frame->pack_start(*message_, Gtk::PACK_EXPAND_WIDGET);
    form_->pack_start(*frame, Gtk::PACK_SHRINK);
    for (Gtk::Box** slot : {&messageErrorSlot_, &sendSlot_})
        form_->pack_start(*(*slot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0)), Gtk::PACK_SHRINK);
    sentSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    body_->pack_start(*form_, Gtk::PACK_SHRINK);
    body_->pack_start(*sentSlot_, Gtk::PACK_SHRINK);
    show_all();
    render();
}

CreateInvitePage::~CreateInvitePage() { lifetime_.end(); }

void CreateInvitePage::render() {
    for (Gtk::Box* slot : {emailErrorSlot_, choiceSlot_, messageErrorSlot_, sendSlot_, sentSlot_})
        clearCreateInviteBox(*slot);
    auto alive = lifetime_.token();
    send_ = nullptr;
    if (scoped_ && sentTo_) {
        auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        panel->set_name("create-invite-sent");
        panel->set_halign(Gtk::ALIGN_CENTER);
        panel->pack_start(*Gtk::make_managed<MIcon>("mark_email_read", 48), Gtk::PACK_SHRINK);
        auto* line = createInviteLabel("Invite sent to " + *sentTo_, "create-invite-sent-line");
        line->set_halign(Gtk::ALIGN_CENTER);
        panel->pack_start(*line, Gtk::PACK_SHRINK);
        auto* another = Gtk::make_managed<Gtk::Button>("Invite another");
        another->set_name("create-invite-another");
        another->get_style_context()->add_class("suggested-action");
        another->signal_clicked().connect([this, alive] {
            if (alive) inviteAnother();
        });
        panel->pack_start(*another, Gtk::PACK_SHRINK);
        auto* done = Gtk::make_managed<Gtk::Button>("Done");
        done->set_name("create-invite-done");
        done->set_relief(Gtk::RELIEF_NONE);
        done->signal_clicked().connect([this, alive] {
            if (!alive) return;
            if (platform::Router* router = platform::routerOf(*this); router && router->canPop()) router->pop();
        });
        panel->pack_start(*done, Gtk::PACK_SHRINK);
        sentSlot_->pack_start(*panel, Gtk::PACK_SHRINK);
        form_->hide();
        sentSlot_->show_all();
        return;
    }
    form_->show();

    if (emailError_) {
        auto* error = createInviteLabel(*emailError_, "create-invite-error");
        error->set_name("create-invite-email-error");
        emailErrorSlot_->pack_start(*error, Gtk::PACK_SHRINK);
    }

    if (!scoped_) {
        choiceSlot_->pack_start(*createInviteLabel("Invite Type", "create-invite-label"), Gtk::PACK_SHRINK);
        auto* types = Gtk::make_managed<Gtk::ComboBoxText>();
        types->set_name("create-invite-type");
        a11y::setName(*types, "Invite Type");
        int active = -1, i = 0;
        for (InviteContextType t : kCreateInviteTypes) {
            types->append(std::string(inviteContextTypeWire(t)), std::string(inviteContextTypeLabel(t)));
            if (type_ == t) active = i;
            ++i;
        }
        if (active >= 0) types->set_active(active);
        types->signal_changed().connect([this, alive, types] {
            if (!alive) return;
            const auto chosen = inviteContextTypeFromJson(std::string(types->get_active_id()));
            // Rebuilt after the signal: the combo that asked goes with the old form.
            Glib::signal_idle().connect_once([this, alive, chosen] {
                if (alive) selectType(chosen);
            });
        });
        choiceSlot_->pack_start(*types, Gtk::PACK_SHRINK);
    }

    if (type_ == InviteContextType::organization || type_ == InviteContextType::practice) {
        OrganizationPicker::Params picker;
        picker.selectedOrganizationId = contextId_;
        picker.label = "Organization";
        picker.hint = "Select organization";
        if (type_ == InviteContextType::practice)
            picker.allowedTypes = {OrganizationType::privatePractice, OrganizationType::groupPractice,
                                   OrganizationType::specialtyPractice};
        picker.onChanged = [this, alive](std::optional<OrganizationModel> chosen) {
            if (!alive) return;
            std::optional<std::string> id = chosen ? std::optional<std::string>(chosen->id) : std::nullopt;
            Glib::signal_idle().connect_once([this, alive, id] {
                if (alive) selectContext(id);
            });
        };
        choiceSlot_->pack_start(*Gtk::make_managed<OrganizationPicker>(container_, std::move(picker)), Gtk::PACK_SHRINK);
    }

    if (type_) {
        const std::string label = scoped_ ? "Role" : "Role on Accept";
        choiceSlot_->pack_start(*createInviteLabel(label, "create-invite-label"), Gtk::PACK_SHRINK);
        auto* roles = Gtk::make_managed<Gtk::ComboBoxText>();
        roles->set_name("create-invite-role");
        a11y::setName(*roles, label);
        for (const std::string& r : createInviteRoles(type_, scoped_)) {
            roles->append(r, StringCasing::snakeToTitleCase(r));
            if (role_ == r) roles->set_active_id(r);
        }
        roles->signal_changed().connect([this, alive, roles] {
            if (!alive) return;
            const std::string id = roles->get_active_id();
            role_ = id.empty() ? std::nullopt : std::optional<std::string>(id);
        });
        choiceSlot_->pack_start(*roles, Gtk::PACK_SHRINK);
    }

    if (messageError_) {
        auto* error = createInviteLabel(*messageError_, "create-invite-error");
        error->set_name("create-invite-message-error");
        error->set_line_wrap(true);
        error->set_lines(3);
        error->set_ellipsize(Pango::ELLIPSIZE_END);
        messageErrorSlot_->pack_start(*error, Gtk::PACK_SHRINK);
    }

    send_ = Gtk::make_managed<Gtk::Button>();
    send_->set_name("create-invite-send");
    send_->get_style_context()->add_class("suggested-action");
    a11y::setName(*send_, "Send Invite");
    if (submitting_) {
        auto* ring = Gtk::make_managed<Gtk::Spinner>();
        ring->set_size_request(16, 16);
        ring->start();
        send_->add(*ring);
    } else {
        send_->add(*Gtk::make_managed<Gtk::Label>("Send Invite"));
    }
    send_->set_sensitive(!submitting_);
    send_->signal_clicked().connect([this, alive] {
        if (alive) submit();
    });
    sendSlot_->pack_start(*send_, Gtk::PACK_SHRINK);
    for (Gtk::Box* slot : {emailErrorSlot_, choiceSlot_, messageErrorSlot_, sendSlot_}) slot->show_all();
}

void CreateInvitePage::selectType(std::optional<InviteContextType> type) {
    type_ = type;
    contextId_.reset();
    role_.reset();
    render();
}

void CreateInvitePage::selectRole(std::optional<std::string> role) {
    role_ = std::move(role);
    render();
}

void CreateInvitePage::selectContext(std::optional<std::string> id) {
    contextId_ = std::move(id);
    render();
}

void CreateInvitePage::inviteAnother() {
    sentTo_.reset();
    render();
}

void CreateInvitePage::snackbar(const std::string& text) { showInviteSnackbar(*this, text); }

void CreateInvitePage::submit() {
    if (submitting_) return;
    const std::string typed = email_->get_text();
    if (typed.empty())
        emailError_ = "Please enter an email address";
    else if (InputValidators::emailValidator(text::trim(typed)))
        emailError_ = "Please enter a valid email address";
    else
        emailError_.reset();
    if (emailError_) {
        render();
        return;
    }
    if (needsContext(type_) && !contextId_) {
        render();
        snackbar("Please select an organization or space");
        return;
    }
    submitting_ = true;
    messageError_.reset();
    const InviteModel invite = createInviteFrom(typed, message_->get_buffer()->get_text(), type_, contextId_, role_);
    render();
    [](CreateInvitePage* self, platform::WidgetLifetime::Token alive, InviteModel invite) -> platform::Future<void> {
        platform::ProviderContainer& c = self->container_;
        std::exception_ptr error;
        try {
            auto creating = platform::read(c, inviteRepositoryProvider)->createInvite(invite);
            co_await std::move(creating);
        } catch (...) {
            error = std::current_exception();
        }
        if (!error) {
            platform::invalidate(c, invitesDataProvider);
            if (!alive) co_return;
            self->submitting_ = false;
            self->snackbar("Invite sent successfully");
            if (self->scoped_) {
                self->sentTo_ = invite.email;
                self->email_->set_text("");
                self->message_->get_buffer()->set_text("");
                self->messageError_.reset();
                self->render();
            } else if (platform::Router* router = platform::routerOf(*self); router && router->canPop()) {
                router->pop();
            } else {
                self->render();
            }
            co_return;
        }
        std::optional<std::string> shown;
        std::optional<std::string> underMessage;
        if (const auto* refused = platform::errorAs<InviteRequestException>(error)) {
            if (refused->refusal && refused->refusal->isMessage())
                underMessage = refused->refusal->message;
            else
                shown = refused->message && !looksTechnical(*refused->message) ? *refused->message
                                                                                : std::string(kCreateInviteSendFailed);
        } else {
            shown = userMessageFor(error, kCreateInviteSendFailed);
        }
        if (shown) logUiError(error, "CreateInvite.send");
        if (!alive) co_return;
        self->submitting_ = false;
        self->messageError_ = underMessage;
        self->render();
        if (shown) self->snackbar(*shown);
    }(this, lifetime_.token(), invite)
        .ignore();
}

}  // namespace quorvane
