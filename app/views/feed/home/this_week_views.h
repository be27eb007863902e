#pragma once
// The home feed's pieces above and beside the posts: the weekly card and
// its tiles, the weekly panel of the side column, the for-you strip, the
// "My cases" link of narrow windows, the add-CE action and the screen of a
// space that cannot be opened.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/views/feed/home/for_you.h"
#include "app/views/feed/home/this_week.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CeDropZone;

// One tile: the leading picture, an optional badge, the title and subtitle;
// one button named by its label.
class ThisWeekTile : public Gtk::Button {
public:
    struct Params {
        Gtk::Widget* leading = nullptr;  // managed, 44 by 44
        std::optional<std::string> badge;
        std::string title;
        std::string subtitle;
        std::function<void()> onTap;
        std::optional<std::string> label;
        int width = 156;
    };
    explicit ThisWeekTile(Params params);
    const std::string& label() const { return label_; }

private:
    std::string label_;
};

// The renewal ring: satisfied of required, with the counts in its centre.
Gtk::Widget* makeRenewalRing(const std::optional<CredentialReadiness>& readiness);

class ThisWeekCard : public Gtk::Box {
public:
    // `openCases` moves the feed to Following; `showHeader` on narrow layouts.
    ThisWeekCard(std::function<void()> openCases, bool showHeader, platform::ProviderContainer* container = nullptr);
    ~ThisWeekCard() override;
    const std::vector<ThisWeekRow>& rows() const { return rows_; }
    void setShowHeader(bool show);
    // Runs a row's action after recording the tap.
    void open(const std::string& id);

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void render();

    std::function<void()> openCases_;
    bool showHeader_ = false;
    platform::ProviderContainer* container_ = nullptr;
    std::vector<ThisWeekRow> rows_;
    std::optional<CredentialReadiness> readiness_;
    bool ceFrontDoor_ = false;
    bool viewed_ = false;
    bool watchingReadiness_ = false;
    platform::WidgetLifetime lifetime_;
};

class ThisWeekPanel : public Gtk::Box {
public:
    explicit ThisWeekPanel(platform::ProviderContainer* container = nullptr);
    ~ThisWeekPanel() override;
    bool panelShown() const { return shown_; }

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void render();

    platform::ProviderContainer* container_ = nullptr;
    bool hasCe_ = false;
    std::optional<CredentialReadiness> readiness_;
    bool shown_ = false;
    platform::WidgetLifetime lifetime_;
};

class ForYouStrip : public Gtk::Box {
public:
    explicit ForYouStrip(platform::ProviderContainer* container = nullptr);
    ~ForYouStrip() override;
    const std::vector<ForYouCard>& cards() const { return cards_; }
    void open(ForYouCard card);
    void dismiss(ForYouCard card);

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void render();

    platform::ProviderContainer* container_ = nullptr;
    std::vector<ForYouCard> cards_;
    platform::WidgetLifetime lifetime_;
};

// ce_license or my_certificates among the goals, or a licensed dentist;
// else whether a state licence is on file.
bool ceHomeActionVisible(const std::vector<std::string>& goals, bool hasStateLicense, bool licensedDentist);

// "My cases" on windows narrower than 550 while the network map is on.
class HomeCasesLink : public Gtk::Box {
public:
    explicit HomeCasesLink(platform::ProviderContainer* container = nullptr);
    ~HomeCasesLink() override;
    void setNarrow(bool narrow);
    bool linkShown() const { return get_visible(); }

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void refresh();
    void buildLink();

    platform::ProviderContainer* container_ = nullptr;
    bool narrow_ = false;
    bool mapOn_ = false;
    platform::WidgetLifetime lifetime_;
};

// The add-CE-certificate action at the top of the home feed.
class CeAddHomeAction : public Gtk::Box {
public:
    explicit CeAddHomeAction(platform::ProviderContainer* container = nullptr);
    ~CeAddHomeAction() override;
    bool actionShown() const { return shown_; }
    // Null until the action first shows.
    CeDropZone* dropZone() const { return zone_; }

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void refresh();
    void buildZone();

    platform::ProviderContainer* container_ = nullptr;
    bool shown_ = false;
    bool watchingCredentials_ = false;
    bool stateLicense_ = false;
    CeDropZone* zone_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// "Space not available", with "Browse spaces".
Gtk::Widget* makeSpaceUnavailableScreen();

}  // namespace quorvane
