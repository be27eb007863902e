#pragma once
// The help centre's three pages, open to signed-out visitors: the landing
// page at "/help" (a search over everything, the two doors, the start-here
// articles and the contact card), the guide at "/help/guide" and the FAQ at
// "/help/faq", which open at the anchor of their location.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <optional>
#include <string>
#include <vector>

#include "app/content/help/help_content.h"
#include "platform/async/lifetime.h"

namespace platform {
class RouteContext;
struct RouterState;
class ProviderContainer;
}

namespace quorvane {

class HelpArticleView;

// The frame of the help pages: the app bar by sign-in state, and the body
// at the top centre, at most 720 wide.
class HelpScaffold : public Gtk::Box {
public:
    HelpScaffold(platform::ProviderContainer& container, std::string title, Gtk::Widget& body, std::string location,
                 std::optional<std::string> backLocation);

private:
    void rebuildBar(bool signedIn);
    void _goToSignIn();

    platform::ProviderContainer& container_;
    std::string title_;
    std::string location_;
    std::optional<std::string> back_;
    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 0};
};

// The guide or the FAQ: the sections to browse and search, opened at an anchor.
class HelpSectionList : public Gtk::Box {
public:
    HelpSectionList(std::vector<const HelpSection*> sections, std::string hint, std::optional<std::string> anchor);
    ~HelpSectionList() override;
    // A rebuilt page with another anchor: resolved again, and scrolled to.
    void setAnchor(std::optional<std::string> anchor);
    Gtk::ScrolledWindow& scrolled() { return scrolled_; }

private:
    void setQuery(const std::string& query);
    void rebuild();
    void _scrollToAnchor();

    std::vector<const HelpSection*> sections_;
    std::optional<std::string> anchorText_;
    std::optional<HelpAnchor> anchor_;
    std::string query_;
    HelpArticleView* anchored_ = nullptr;
    Gtk::ScrolledWindow scrolled_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
    platform::WidgetLifetime lifetime_;
};

class HelpPage : public Gtk::Box {
public:
    explicit HelpPage(platform::ProviderContainer& container);

private:
    void setQuery(const std::string& query);
    void _buildLanding();
    void _buildResults();

    std::string query_;
    Gtk::ScrolledWindow scrolled_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
};

struct HelpGuidePage {
    // "/help/guide", or with "?section=" and the anchor encoded.
    static std::string pathFor(const std::optional<std::string>& anchor);
    static Gtk::Widget* build(platform::ProviderContainer& container, std::optional<std::string> anchor);
};

struct HelpFaqPage {
    static std::string pathFor(const std::optional<std::string>& anchor);
    static Gtk::Widget* build(platform::ProviderContainer& container, std::optional<std::string> anchor);
};

// "1 result", "12 results".
std::string helpResultCount(std::size_t n);

// The help pages of both routers: "/help", "/help/guide" and "/help/faq".
Gtk::Widget* buildHelpPage(platform::RouteContext& ctx, const platform::RouterState& s);
Gtk::Widget* buildHelpGuidePage(platform::RouteContext& ctx, const platform::RouterState& s);
Gtk::Widget* buildHelpFaqPage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
