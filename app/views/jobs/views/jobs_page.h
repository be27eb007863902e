#pragma once
// The job board: the network's, or one space's. The filter bar above the
// board's listings, which page on as the member scrolls to their end; "My
// listings" and "Post a job" lead to the poster's pages. The page keeps no
// state of its own: the board's filters and pages are its providers', which
// end when the page closes.
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include <optional>
#include <string>
#include <vector>

#include "app/api/jobs/jobs_api.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
}

namespace platform {
class ProviderContainer;
class PullToRefresh;
class VirtualList;
}  // namespace platform

namespace quorvane {

class JobFilterBar;
class JobsMessage;
class PageBar;

// The board's listings, or its spinner, its failure or its empty message.
class JobsBoardList : public Gtk::Stack {
public:
    static constexpr const char* kDistanceNote =
        "Add a work address to your profile to filter by distance. Showing all locations.";
    static constexpr const char* kDistanceText = "Add a work address to your profile to filter by distance.";

    JobsBoardList(platform::ProviderContainer& container, std::optional<std::string> spaceId);
    ~JobsBoardList() override;

    // "loading", "message" or "list".
    const std::string& shownState() const { return state_; }
    // The listings' ids in their rows' order.
    std::vector<std::string> shownIds() const;
    bool distanceNoteShown() const;
    // Whether the last row is the spinner that asks for the next page.
    bool loadingRowShown() const { return footer_ == "more"; }
    // The message shown, when one is.
    JobsMessage* message() const { return message_; }
    platform::VirtualList* virtualList() const { return list_; }
    platform::PullToRefresh* pull() const { return pull_; }

    // What an empty page says.
    static std::string emptyTitle(const JobFilters& filters);
    static std::string emptyText(const JobFilters& filters, bool distanceNote, bool generalBoard);

private:
    void scheduleRender();
    void render();
    void showMessage(JobsMessage* message);
    void bindRow(Gtk::Widget& row, const std::string& key);
    void askForMore();
    void refresh();

    platform::ProviderContainer& container_;
    std::optional<std::string> spaceId_;
    std::string state_;
    std::vector<std::string> keys_;
    std::vector<JobListing> shown_;
    std::string footer_;  // "more" or "end"
    // The filters of the page shown: a reload under other filters shows the
    // spinner, a refresh under the same ones keeps the rows.
    std::optional<JobFilters> shownFilters_;
    bool renderQueued_ = false;
    JobsMessage* message_ = nullptr;
    Gtk::Box messageSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    platform::VirtualList* list_ = nullptr;
    platform::PullToRefresh* pull_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

class JobsBrowsePage : public Gtk::Box {
public:
    JobsBrowsePage(platform::ProviderContainer& container, std::optional<std::string> spaceId,
                   std::optional<std::string> spaceName, bool canPost);
    ~JobsBrowsePage() override;

    static std::string titleFor(const std::optional<std::string>& spaceName);

    PageBar* bar() const { return bar_; }
    JobFilterBar* filterBar() const { return filterBar_; }
    JobsBoardList* list() const { return list_; }
    Gtk::Button* myListings() const { return myListings_; }
    // Null when this board offers no posting.
    Gtk::Button* postButton() const { return post_; }

private:
    std::optional<std::string> spaceId_;
    std::optional<std::string> spaceName_;
    PageBar* bar_ = nullptr;
    JobFilterBar* filterBar_ = nullptr;
    JobsBoardList* list_ = nullptr;
    Gtk::Button* myListings_ = nullptr;
    Gtk::Button* post_ = nullptr;
    Gtk::Overlay overlay_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
