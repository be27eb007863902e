#include "app/views/settings/privacy/privacy_security_page.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/settings/privacy_choices.h"
#include "app/providers/user/current_user_controller.h"
#include "app/repositories/connected_apps/connected_apps_repository.h"
#include "app/repositories/user/user_repository.h"
#include "app/repositories/user/user_repository_provider.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/main/account/confirm_sign_out.h"
#include "app/views/main/me_hub/settings_rows.h"
#include "app/views/settings/connected_apps/connected_apps_page.h"
#include "app/views/settings/privacy/privacy_data_rows.h"
#include "app/views/settings/privacy/privacy_row_rebuild.h"
#include "app/views/settings/watermarks/watermarks_settings_page.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr const char* kSaveFailed = "Couldn't save that setting. Please try again.";
constexpr const char* kContactKey = "shareContactWithConnections";

bool privacyFlag(const std::optional<bool>& value, bool whenNull) { return value.value_or(whenNull); }

// A switch that reports only the member's own moves.
Gtk::Switch* privacySwitch(const std::string& id, const std::string& name, bool active, bool* syncing,
                           std::function<void(bool)> moved) {
    auto* sw = Gtk::make_managed<Gtk::Switch>();
    sw->set_name(id);
    sw->set_valign(Gtk::ALIGN_CENTER);
    *syncing = true;
    sw->set_active(active);
    *syncing = false;
    // The row is the one control: Tab stops there and a tap toggles.
    sw->set_can_focus(false);
    a11y::setName(*sw, name);
    // The row is rebuilt by the save: not while this switch is still emitting.
    sw->property_active().signal_changed().connect([sw, syncing, moved] {
        if (*syncing) return;
        const bool value = sw->get_active();
        Glib::signal_idle().connect_once([moved, value] { moved(value); });
    });
    return sw;
}

MGroupedRow* privacySwitchRow(const std::string& icon, const std::string& label, const std::string& subtitle,
                              Gtk::Switch* sw, std::function<void()> tap) {
    return Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
        .icon = icon, .label = label, .subtitle = subtitle, .trailing = sw, .onTap = std::move(tap)});
}

template <class T>
std::string qualifiedName(T value);
template <>
std::string qualifiedName(WhoCanMessage value) {
    return std::string("WhoCanMessage.") + wireWord(value);
}
template <>
std::string qualifiedName(CaseAudience value) {
    return std::string("CaseAudience.") + wireWord(value);
}

template <class T>
platform::Future<std::optional<T>> privacyChoiceDialog(Gtk::Widget& context, T current,
                                                       std::vector<PrivacyChoiceOption<T>> options, std::string title) {
    return platform::showDialog<T>(
        context,
        [current, options](std::shared_ptr<platform::DialogHandle<T>> handle) -> Gtk::Widget* {
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
            column->get_style_context()->add_class("privacy-choice-dialog");
            std::weak_ptr<platform::DialogHandle<T>> weak = handle;
            Gtk::RadioButton::Group group;
            for (const auto& option : options) {
                auto* radio = Gtk::make_managed<Gtk::RadioButton>(group);
                radio->set_name("privacy-choice-" + qualifiedName(option.value));
                auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
                auto* title = Gtk::make_managed<Gtk::Label>(option.title);
                title->set_xalign(0);
                texts->pack_start(*title, Gtk::PACK_SHRINK);
                if (option.subtitle) {
                    auto* sub = Gtk::make_managed<Gtk::Label>(*option.subtitle);
                    sub->set_xalign(0);
                    sub->set_line_wrap(true);
                    sub->get_style_context()->add_class("muted");
                    texts->pack_start(*sub, Gtk::PACK_SHRINK);
                }
                radio->add(*texts);
                a11y::setName(*radio, option.title);
                if (option.value == current) radio->set_active(true);
                const T value = option.value;
                radio->signal_toggled().connect([radio, weak, value] {
                    if (!radio->get_active()) return;
                    if (auto h = weak.lock()) h->close(value);
                });
                column->pack_start(*radio, Gtk::PACK_SHRINK);
            }
            return column;
        },
        platform::DialogOptions{.title = std::move(title), .scrimLabel = "Close"});
}

const char* caseAudienceValueText(CaseAudience value) {
    return value == CaseAudience::feed ? "Spaces + feed" : "Spaces only";
}

}  // namespace

void privacyDestroyChildren(Gtk::Container& box) {
    for (Gtk::Widget* child : box.get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
}

Gtk::Widget* privacyRowSpinner(const std::string& name) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    a11y::setName(*spinner, name);
    return spinner;
}

std::string privacyFocusedName(Gtk::Container& box) {
    auto* top = dynamic_cast<Gtk::Window*>(box.get_toplevel());
    Gtk::Widget* focus = top ? top->get_focus() : nullptr;
    if (!focus || !focus->is_ancestor(box)) return {};
    for (Gtk::Widget* w = focus; w && w != &box; w = w->get_parent())
        if (!w->get_name().empty() && w->get_name().find("gtkmm__") != 0 && w->get_name()[0] != 'G') return w->get_name();
    return {};
}

void privacyRestoreFocus(Gtk::Widget& root, const std::string& name) {
    if (name.empty()) return;
    std::function<bool(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (w->get_name() == name) {
            w->grab_focus();
            return true;
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children())
                if (walk(child)) return true;
        return false;
    };
    walk(&root);
}

// ---------------------------------------------------------------- the switches

const PrivacySwitchSpec publicPreviewSwitch{
    "publicProfileEnabled", [](const UserModel& m) { return privacyFlag(m.publicProfileEnabled, false); }};
const PrivacySwitchSpec networkDiscoverableSwitch{
    "networkDiscoverable", [](const UserModel& m) { return privacyFlag(m.networkDiscoverable, false); }};
const PrivacySwitchSpec shareContactSwitch{
    kContactKey, [](const UserModel& m) { return privacyFlag(m.shareContactWithConnections, true); }};
const PrivacySwitchSpec sharePhoneSwitch{"sharePhoneWithConnections", [](const UserModel& m) {
                                             if (!privacyFlag(m.shareContactWithConnections, true)) return false;
                                             return privacyFlag(m.sharePhoneWithConnections, true);
                                         }};
const PrivacySwitchSpec showScheduleSwitch{
    "showScheduleOnProfile", [](const UserModel& m) { return privacyFlag(m.showScheduleOnProfile, true); }};

// ---------------------------------------------------------------- saving a choice

platform::Future<bool> savePrivacyChoice(platform::ProviderContainer& container, Gtk::Widget& context,
                                         std::string key, nlohmann::ordered_json value) {
    SentryService::instance().captureUIEvent("PrivacyChoice_" + key);
    // The context may close while the save runs.
    auto weak = std::shared_ptr<GWeakRef>(new GWeakRef, [](GWeakRef* r) {
        g_weak_ref_clear(r);
        delete r;
    });
    g_weak_ref_init(weak.get(), context.gobj());
    bool ok = true;
    try {
        auto saving = platform::notifier(container, currentUserControllerProvider)->updatePrivacySetting(key, value);
        co_await std::move(saving);
    } catch (...) {
        ok = false;
    }
    if (ok) {
        container.invalidate(privacyChoicesProvider.def());
        co_return true;
    }
    if (GObject* still = static_cast<GObject*>(g_weak_ref_get(weak.get()))) {
        Gtk::Widget* shown = Glib::wrap(GTK_WIDGET(still));
        if (shown->get_mapped()) {
            WidgetSnackBarContext snack(*shown);
            SnackBarMessenger::showError(snack, kSaveFailed);
        }
        g_object_unref(still);
    }
    co_return false;
}

const std::vector<PrivacyChoiceOption<WhoCanMessage>>& whoCanMessageOptions() {
    static const std::vector<PrivacyChoiceOption<WhoCanMessage>> options{
        {WhoCanMessage::everyone, "Everyone", std::string("Any Quorvane member")},
        {WhoCanMessage::following, "People I follow",
         std::string("Only members you follow can start a chat or add you to one")},
        {WhoCanMessage::nobody, "Nobody", std::string("No new chats. Existing ones stay")}};
    return options;
}

const std::vector<PrivacyChoiceOption<CaseAudience>>& caseAudienceOptions() {
    static const std::vector<PrivacyChoiceOption<CaseAudience>> options{
        {CaseAudience::spaces, "Spaces only", std::string("Only members of the spaces you pick")},
        {CaseAudience::feed, "Spaces and the Quorvane feed", std::string("Also on the feed, once the case has a photo")}};
    return options;
}

platform::Future<std::optional<WhoCanMessage>> showPrivacyChoiceDialog(
    Gtk::Widget& context, WhoCanMessage current, std::vector<PrivacyChoiceOption<WhoCanMessage>> options,
    std::string title) {
    return privacyChoiceDialog(context, current, std::move(options), std::move(title));
}

platform::Future<std::optional<CaseAudience>> showPrivacyChoiceDialog(
    Gtk::Widget& context, CaseAudience current, std::vector<PrivacyChoiceOption<CaseAudience>> options,
    std::string title) {
    return privacyChoiceDialog(context, current, std::move(options), std::move(title));
}

namespace {

// The loaded choices, also while a reload keeps the previous value.
const PrivacyChoices* loadedChoices(platform::ProviderContainer& container) {
    const auto& v = platform::read(container, privacyChoicesProvider);
    if (v.hasError()) return nullptr;
    return v.valueOrNull();
}

}  // namespace

// ---------------------------------------------------------------- appear in search

AppearInSearchRow::AppearInSearchRow(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, privacyChoicesProvider,
                                     [this, alive](const platform::AsyncValue<PrivacyChoices>&) {
                                         if (alive) render();
                                     });
    render();
}

AppearInSearchRow::~AppearInSearchRow() { lifetime_.end(); }

bool AppearInSearchRow::shownValue() const {
    if (pending_) return *pending_;
    if (const auto* c = loadedChoices(container_)) return c->searchable;
    return true;
}

bool AppearInSearchRow::enabled() const { return loadedChoices(container_) && !pending_; }

void AppearInSearchRow::render() {
    const std::string focus = privacyFocusedName(*this);
    privacyDestroyChildren(*this);
    const bool on = shownValue();
    auto alive = lifetime_.token();
    auto* sw = privacySwitch("privacy-appear-in-search", "Appear in search", on, &syncing_, [this, alive](bool v) {
        if (alive) set(v).ignore();
    });
    auto* row = privacySwitchRow("search", "Appear in search",
                                 "Members can find you by name in search, Discover and People you may know. Off: only "
                                 "people you already talk to and Quorvane support can find you.",
                                 sw, [this] { set(!shownValue()).ignore(); });
    row->set_sensitive(enabled());
    pack_start(*row, Gtk::PACK_SHRINK);
    show_all();
    privacyRestoreFocus(*this, focus);
}

platform::Future<void> AppearInSearchRow::set(bool value) {
    if (pending_ || !loadedChoices(container_)) {
        render();
        co_return;
    }
    auto alive = lifetime_.token();
    pending_ = value;
    render();
    auto saving = savePrivacyChoice(container_, *this, "searchable", value);
    co_await std::move(saving);
    if (!alive) co_return;
    pending_.reset();
    render();
}

// ---------------------------------------------------------------- the choice rows

template <class T>
PrivacyChoiceRow<T>::PrivacyChoiceRow(platform::ProviderContainer& container, Words words)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), words_(std::move(words)) {
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, privacyChoicesProvider,
                                     [this, alive](const platform::AsyncValue<PrivacyChoices>&) {
                                         if (alive) render();
                                     });
    render();
}

template <class T>
PrivacyChoiceRow<T>::~PrivacyChoiceRow() {
    lifetime_.end();
}

template <class T>
T PrivacyChoiceRow<T>::shownValue() const {
    if (pending_) return *pending_;
    if (const auto* c = loadedChoices(container_)) return words_.stored(*c);
    return words_.fallback;
}

template <class T>
bool PrivacyChoiceRow<T>::enabled() const {
    return loadedChoices(container_) && !pending_;
}

template <class T>
void PrivacyChoiceRow<T>::render() {
    const std::string focus = privacyFocusedName(*this);
    privacyDestroyChildren(*this);
    MGroupedRow::Params p{.icon = words_.icon,
                          .label = words_.label,
                          .subtitle = words_.subtitle,
                          .onTap = [this] { pick().ignore(); }};
    if (pending_ && words_.spinnerWhilePending) {
        p.trailing = privacyRowSpinner("Saving");
    } else {
        p.value = words_.valueText(shownValue());
    }
    auto* row = Gtk::make_managed<MGroupedRow>(std::move(p));
    row->set_name(words_.id);
    row->set_sensitive(enabled());
    pack_start(*row, Gtk::PACK_SHRINK);
    show_all();
    privacyRestoreFocus(*this, focus);
}

template <class T>
platform::Future<void> PrivacyChoiceRow<T>::pick() {
    if (!enabled()) co_return;
    auto alive = lifetime_.token();
    const T current = shownValue();
    auto asking = showPrivacyChoiceDialog(*this, current, words_.options(), words_.dialogTitle);
    const std::optional<T> chosen = co_await std::move(asking);
    if (!chosen || *chosen == current || !alive || pending_) co_return;
    pending_ = *chosen;
    render();
    auto saving = savePrivacyChoice(container_, *this, words_.key, wireWord(*chosen));
    co_await std::move(saving);
    if (!alive) co_return;
    pending_.reset();
    render();
}

template class PrivacyChoiceRow<WhoCanMessage>;
template class PrivacyChoiceRow<CaseAudience>;

WhoCanMessageRow::WhoCanMessageRow(platform::ProviderContainer& container)
    : PrivacyChoiceRow<WhoCanMessage>(
          container,
          Words{.icon = "chat_bubble_outline",
                .label = "Who can message me",
                .subtitle = "Who can start a chat with you or add you to a group. Quorvane support can always reach you.",
                .id = "privacy-who-can-message",
                .key = "whoCanMessage",
                .dialogTitle = "Who can message me",
                .fallback = WhoCanMessage::everyone,
                .stored = [](const PrivacyChoices& c) { return c.whoCanMessage; },
                .valueText = [](WhoCanMessage v) { return std::string(label(v)); },
                .options = whoCanMessageOptions,
                .spinnerWhilePending = true}) {}

DefaultCaseAudienceRow::DefaultCaseAudienceRow(platform::ProviderContainer& container)
    : PrivacyChoiceRow<CaseAudience>(
          container,
          Words{.icon = "folder_shared",
                .label = "New cases",
                .subtitle = "What Create Case picks for you. You can change it on each case before you share it.",
                .id = "privacy-default-case-audience",
                .key = "defaultCaseAudience",
                .dialogTitle = "New cases start as",
                .fallback = CaseAudience::spaces,
                .stored = [](const PrivacyChoices& c) { return c.defaultCaseAudience; },
                .valueText = [](CaseAudience v) { return std::string(caseAudienceValueText(v)); },
                .options = caseAudienceOptions,
                .spinnerWhilePending = false}) {}

// ---------------------------------------------------------------- who can see me

WhoCanSeeMeSection::WhoCanSeeMeSection(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    rows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* section = Gtk::make_managed<MGroupedSection>(std::string("Who can see me"), std::vector<Gtk::Widget*>{rows_},
                                                       std::string("Your cases follow the audience you pick on each one."));
    section->set_name("privacy-section-visibility");
    pack_start(*section, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, currentUserControllerProvider,
                                     [this, alive](const platform::AsyncValue<std::optional<UserModel>>& v) {
                                         if (!alive) return;
                                         const auto* member = v.valueOrNull();
                                         member_ = member && *member ? std::optional<UserModel>(**member) : std::nullopt;
                                         render();
                                     });
}

WhoCanSeeMeSection::~WhoCanSeeMeSection() { lifetime_.end(); }

bool WhoCanSeeMeSection::shown(const PrivacySwitchSpec& spec) const {
    if (auto it = pending_.find(spec.key); it != pending_.end()) return it->second;
    return member_ ? spec.read(*member_) : false;
}

bool WhoCanSeeMeSection::enabled(const PrivacySwitchSpec& spec) const {
    if (!member_ || pending_.count(spec.key)) return false;
    if (spec.key == sharePhoneSwitch.key) return shown(shareContactSwitch);
    return true;
}

void WhoCanSeeMeSection::render() {
    const std::string focus = privacyFocusedName(*rows_);
    privacyDestroyChildren(*rows_);
    if (!member_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_margin_top(16);
        spinner->set_margin_bottom(16);
        spinner->start();
        a11y::setName(*spinner, "Loading");
        rows_->pack_start(*spinner, Gtk::PACK_SHRINK);
        rows_->show_all();
        return;
    }
    rows_->pack_start(*Gtk::make_managed<AppearInSearchRow>(container_), Gtk::PACK_SHRINK);
    struct Line {
        const PrivacySwitchSpec* spec;
        std::string icon, label, subtitle, id;
    };
    const bool contact = shown(shareContactSwitch);
    auto alive = lifetime_.token();
    const std::vector<Line> lines{
        {&publicPreviewSwitch, "public", "Public profile preview",
         "People without an account who open your link see your name, photo, position, city, practice, school and "
         "bio. Off: only your handle.",
         "privacy-public-preview"},
        {&networkDiscoverableSwitch, "group_add", "Suggest me to colleagues",
         "Appear in \"People you may know\" and in lists of people who share your school, residency, specialty or city.",
         "privacy-network-discoverable"},
        {&shareContactSwitch, "contact_mail", "Email and phone for colleagues",
         "People you follow who follow you back see your contact details. Support access is always logged.",
         "privacy-share-contact"},
        {&sharePhoneSwitch, "phone", "Include my phone",
         contact ? "Off: colleagues see your email but not your phone." : "Turn on email and phone for colleagues first.",
         "privacy-share-phone"},
        {&showScheduleSwitch, "event", "Schedule on my profile", "Members who open your profile see your availability.",
         "privacy-show-schedule"},
    };
    for (const Line& line : lines) {
        const PrivacySwitchSpec* spec = line.spec;
        auto* sw = privacySwitch(line.id, line.label, shown(*spec), &syncing_, [this, alive, spec](bool v) {
            if (!alive) return;
            if (enabled(*spec)) {
                set(*spec, v).ignore();
            } else {
                render();
            }
        });
        auto* row = privacySwitchRow(line.icon, line.label, line.subtitle, sw, [this, spec] {
            if (enabled(*spec)) set(*spec, !shown(*spec)).ignore();
        });
        row->set_sensitive(enabled(*spec));
        rows_->pack_start(*row, Gtk::PACK_SHRINK);
    }
    rows_->show_all();
    privacyRestoreFocus(*rows_, focus);
}

platform::Future<void> WhoCanSeeMeSection::set(const PrivacySwitchSpec& spec, bool value) {
    if (pending_.count(spec.key)) co_return;
    SentryService::instance().captureUIEvent("PrivacySwitch_" + spec.key);
    auto alive = lifetime_.token();
    const std::string key = spec.key;
    pending_[key] = value;
    render();
    bool ok = true;
    try {
        auto saving = platform::notifier(container_, currentUserControllerProvider)->updatePrivacySetting(key, value);
        co_await std::move(saving);
    } catch (...) {
        ok = false;
    }
    if (!alive) co_return;
    if (!ok && get_mapped()) {
        WidgetSnackBarContext snack(*this);
        SnackBarMessenger::showError(snack, kSaveFailed);
    }
    pending_.erase(key);
    render();
}

// ---------------------------------------------------------------- the page

PrivacySecurityPage::PrivacySecurityPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    set_name("privacy.page");
    pack_start(*Gtk::make_managed<PageBar>("Privacy & security", PageBar::backOr(*this, "/settings")), Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 24);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(8);
    column->set_margin_bottom(24);
    column->pack_start(*Gtk::make_managed<WhoCanSeeMeSection>(container_), Gtk::PACK_SHRINK);

    auto* messages = Gtk::make_managed<MGroupedSection>(
        std::string("Messages"), std::vector<Gtk::Widget*>{Gtk::make_managed<WhoCanMessageRow>(container_)});
    messages->set_name("privacy-section-messages");
    column->pack_start(*messages, Gtk::PACK_SHRINK);

    auto* deidentification = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
        .icon = "verified_user",
        .label = "De-identification",
        .subtitle = std::string("You confirm photos are de-identified on every upload. Quorvane never remembers that "
                                "answer for you."),
        .value = std::string("Every upload")});
    deidentification->set_name("privacy-deidentification");
    auto* cases = Gtk::make_managed<MGroupedSection>(
        std::string("My cases"),
        std::vector<Gtk::Widget*>{Gtk::make_managed<DefaultCaseAudienceRow>(container_), deidentification,
                                  Gtk::make_managed<WatermarksSettingsTile>(container_)});
    cases->set_name("privacy-section-cases");
    column->pack_start(*cases, Gtk::PACK_SHRINK);

    auto* blocked =
        Gtk::make_managed<MGroupedSection>(std::string("Blocked members"), std::vector<Gtk::Widget*>{blockedMembersRow(container_)});
    blocked->set_name("privacy-section-blocked");
    column->pack_start(*blocked, Gtk::PACK_SHRINK);

    appsSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* apps = Gtk::make_managed<MGroupedSection>(std::string("Connected apps & AI assistants"),
                                                    std::vector<Gtk::Widget*>{appsSlot_},
                                                    std::string("Disconnecting an app signs it out at once."));
    apps->set_name("privacy-section-apps");
    column->pack_start(*apps, Gtk::PACK_SHRINK);

    signOutSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* security = Gtk::make_managed<MGroupedSection>(
        std::string("Sign-in & security"), std::vector<Gtk::Widget*>{changePasswordRow(), activeSessionsRow(), signOutSlot_});
    security->set_name("privacy-section-security");
    column->pack_start(*security, Gtk::PACK_SHRINK);

    auto* data = Gtk::make_managed<MGroupedSection>(
        std::string("Your data"),
        std::vector<Gtk::Widget*>{Gtk::make_managed<DownloadMyDataRow>(container_),
                                  Gtk::make_managed<DeleteAccountSettingsRow>(container_)},
        std::string("Deleting your account cannot be undone."));
    data->set_name("privacy-section-data");
    column->pack_start(*data, Gtk::PACK_SHRINK);

    scroller->add(*Gtk::make_managed<MPageWidth>(760, column));
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, connectedAppsProvider,
                                     [this, alive](const platform::AsyncValue<ConnectedAppsResult>&) {
                                         if (alive) showApps();
                                     });
    showApps();
    renderSignOutRow();
}

PrivacySecurityPage::~PrivacySecurityPage() { lifetime_.end(); }

void PrivacySecurityPage::renderSignOutRow() {
    const std::string focus = privacyFocusedName(*signOutSlot_);
    privacyDestroyChildren(*signOutSlot_);
    MGroupedRow::Params p{.icon = "logout",
                          .label = "Sign out of all devices",
                          .subtitle = std::string("Ends every session, including this one"),
                          .showChevron = !busy_};
    if (busy_) {
        p.trailing = privacyRowSpinner("Signing out");
    } else {
        p.onTap = [this] { signOutEverywhere().ignore(); };
    }
    auto* row = Gtk::make_managed<MGroupedRow>(std::move(p));
    row->set_name("privacy-sign-out-everywhere");
    signOutSlot_->pack_start(*row, Gtk::PACK_SHRINK);
    signOutSlot_->show_all();
    privacyRestoreFocus(*signOutSlot_, focus);
}

platform::Future<void> PrivacySecurityPage::signOutEverywhere() {
    if (busy_) co_return;
    SentryService::instance().captureUIEvent("SignOutEverywherePressed");
    auto alive = lifetime_.token();
    // The sign-out at the end purges this computer's unsent work too: say so.
    platform::ProviderContainer* scope = platform::ProviderScope::of(*this);
    auto counting = countUnsentWork(scope ? scope : &container_);
    const UnsentWork work = co_await std::move(counting);
    if (!alive) co_return;
    std::string text =
        "Every phone, tablet and browser signed in to your account is signed out, this one included. Connected apps "
        "are not affected.";
    if (const std::string note = unsentWorkNote(work); !note.empty()) text += "\n\n" + note;
    platform::ConfirmationOptions ask;
    ask.title = "Sign out of all devices?";
    ask.message = std::move(text);
    ask.confirmLabel = "Sign out everywhere";
    ask.cancelLabel = "Cancel";
    auto asking = platform::showConfirmationDialog(*this, std::move(ask));
    const bool yes = co_await std::move(asking);
    if (!yes || !alive || busy_) co_return;
    busy_ = true;
    renderSignOutRow();
    bool ok = true;
    try {
        auto ending = platform::read(container_, userRepositoryProvider)->signOutEverywhere();
        co_await std::move(ending);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        if (!alive) co_return;
        busy_ = false;
        renderSignOutRow();
        WidgetSnackBarContext snack(*this);
        SnackBarMessenger::showError(snack, "Couldn't sign out your other devices. Please try again.");
        co_return;
    }
    platform::ProviderContainer& root = scope ? *scope : container_;
    auto signingOut = runLogoutFromTap(root);
    co_await std::move(signingOut);
    // Busy stays set: the session is over.
    if (!alive) co_return;
    if (auto* router = platform::routerOf(*this)) router->go("/login");
}

void PrivacySecurityPage::showApps() {
    const auto& v = platform::read(container_, connectedAppsProvider);
    const ConnectedAppsResult* result = v.hasError() ? nullptr : v.valueOrNull();
    const bool list = !v.isLoading() && result && result->hasAnythingToShow();
    const std::string kind = list ? "tile" : "none";
    if (kind == appsKind_) return;
    appsKind_ = kind;
    privacyDestroyChildren(*appsSlot_);
    if (list) {
        appsSlot_->pack_start(*Gtk::make_managed<ConnectedAppsSettingsTile>(container_), Gtk::PACK_SHRINK);
    } else {
        auto* none = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
            .icon = "extension",
            .label = "No apps connected",
            .subtitle = std::string("Apps and AI assistants you allow into your account show up here."),
            .tone = MIconTileTone::neutral});
        none->set_name("privacy-apps-none");
        appsSlot_->pack_start(*none, Gtk::PACK_SHRINK);
    }
    appsSlot_->show_all();
}

Gtk::Widget* buildPrivacySecurityPage(platform::RouteContext& ctx, const platform::RouterState&) {
    return Gtk::make_managed<PrivacySecurityPage>(ctx.container());
}

}  // namespace quorvane
