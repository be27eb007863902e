#pragma once
// The member's one place for privacy and account security at
// "/settings/privacy": who can find and see them, who can message them,
// where new cases go, blocked members, connected apps, sign-in and the
// member's own data.
#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/privacy/privacy_records.h"
#include "app/models/user/user_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
class RouteContext;
struct RouterState;
}  // namespace platform

namespace quorvane {

class MGroupedRow;

// One profile switch: the member field it shows and saves, and how its
// stored value reads from the member.
struct PrivacySwitchSpec {
    std::string key;
    std::function<bool(const UserModel&)> read;
};

extern const PrivacySwitchSpec publicPreviewSwitch;
extern const PrivacySwitchSpec networkDiscoverableSwitch;
extern const PrivacySwitchSpec shareContactSwitch;
extern const PrivacySwitchSpec sharePhoneSwitch;
extern const PrivacySwitchSpec showScheduleSwitch;

// Saves one privacy choice through the member's profile change; true when it
// was saved (the choices are read again), false after the error snackbar.
platform::Future<bool> savePrivacyChoice(platform::ProviderContainer& container, Gtk::Widget& context,
                                         std::string key, nlohmann::ordered_json value);

template <class T>
struct PrivacyChoiceOption {
    T value;
    std::string title;
    std::optional<std::string> subtitle;
};

// A radio dialog; the chosen value, or none when dismissed.
platform::Future<std::optional<WhoCanMessage>> showPrivacyChoiceDialog(
    Gtk::Widget& context, WhoCanMessage current, std::vector<PrivacyChoiceOption<WhoCanMessage>> options,
    std::string title);
platform::Future<std::optional<CaseAudience>> showPrivacyChoiceDialog(
    Gtk::Widget& context, CaseAudience current, std::vector<PrivacyChoiceOption<CaseAudience>> options,
    std::string title);

const std::vector<PrivacyChoiceOption<WhoCanMessage>>& whoCanMessageOptions();
const std::vector<PrivacyChoiceOption<CaseAudience>>& caseAudienceOptions();

// The "searchable" switch row.
class AppearInSearchRow : public Gtk::Box {
public:
    explicit AppearInSearchRow(platform::ProviderContainer& container);
    ~AppearInSearchRow() override;
    bool shownValue() const;
    bool enabled() const;
    platform::Future<void> set(bool value);

private:
    void render();
    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    std::optional<bool> pending_;
    bool syncing_ = false;
};

// A row that picks one value in a radio dialog and saves it at once; the
// two choice rows below differ only in their words.
template <class T>
class PrivacyChoiceRow : public Gtk::Box {
public:
    struct Words {
        std::string icon, label, subtitle, id, key, dialogTitle;
        T fallback;
        T (*stored)(const PrivacyChoices&);
        std::string (*valueText)(T);
        const std::vector<PrivacyChoiceOption<T>>& (*options)();
        // The value's text gives way to a spinner while the save runs.
        bool spinnerWhilePending;
    };
    PrivacyChoiceRow(platform::ProviderContainer& container, Words words);
    ~PrivacyChoiceRow() override;
    T shownValue() const;
    bool enabled() const;
    platform::Future<void> pick();

private:
    void render();
    platform::ProviderContainer& container_;
    Words words_;
    platform::WidgetLifetime lifetime_;
    std::optional<T> pending_;
};

class WhoCanMessageRow : public PrivacyChoiceRow<WhoCanMessage> {
public:
    explicit WhoCanMessageRow(platform::ProviderContainer& container);
};

class DefaultCaseAudienceRow : public PrivacyChoiceRow<CaseAudience> {
public:
    explicit DefaultCaseAudienceRow(platform::ProviderContainer& container);
};

// "Who can see me": the search row and the five profile switches, each
// with its pending value while its save runs.
class WhoCanSeeMeSection : public Gtk::Box {
public:
    explicit WhoCanSeeMeSection(platform::ProviderContainer& container);
    ~WhoCanSeeMeSection() override;
    bool shown(const PrivacySwitchSpec& spec) const;
    bool enabled(const PrivacySwitchSpec& spec) const;
    platform::Future<void> set(const PrivacySwitchSpec& spec, bool value);

private:
    void render();
    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    std::optional<UserModel> member_;
    std::map<std::string, bool> pending_;
    Gtk::Box* rows_ = nullptr;
    bool syncing_ = false;
};

class PrivacySecurityPage : public Gtk::Box {
public:
    explicit PrivacySecurityPage(platform::ProviderContainer& container);
    ~PrivacySecurityPage() override;
    // Ends every session of the account, this one included, after asking
    // (naming the unsent work that signing out deletes here).
    platform::Future<void> signOutEverywhere();
    bool signingOutEverywhere() const { return busy_; }

private:
    void showApps();
    void renderSignOutRow();
    Gtk::Box* signOutSlot_ = nullptr;
    bool busy_ = false;
    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    Gtk::Box* appsSlot_ = nullptr;
    std::string appsKind_;
};

Gtk::Widget* buildPrivacySecurityPage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
