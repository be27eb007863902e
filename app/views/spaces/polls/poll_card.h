#pragma once
// One space poll in a feed: the question, the options to choose from or
// their outcome, voting, changing and removing a vote, the voters of an
// option, and closing and deleting for those the server lets manage it.
// The card keeps its own copy of the poll and takes the one each request
// answers with, so a vote shows without reloading the feed.
#include <gtkmm/box.h>

#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "app/models/postable/poll_post_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class Clock;
class ProviderContainer;
}  // namespace platform

namespace quorvane {

class SpacePollRepository;

class PollCard : public Gtk::Box {
public:
    using ImageBuilder = std::function<Gtk::Widget*(const PhotoModel& photo)>;
    static constexpr const char* kGenericFailure = "Something went wrong. Please try again.";

    struct Params {
        PollPostModel post;
        // The space of the feed that shows the card: the last fallback.
        std::optional<std::string> spaceId;
        // Draws an option's picture; the medium tier, cover, when unset.
        ImageBuilder imageBuilder;
        // The time the footer counts from; the system clock when unset.
        const platform::Clock* clock = nullptr;
    };

    explicit PollCard(Params params);
    ~PollCard() override;

    // A reloaded feed's post: its poll replaces the shown one when it differs.
    void setPost(PollPostModel post);
    // Shows another post's poll in this card (a kept feed row), its choices
    // and a change under way left behind; false while a request runs.
    bool showPost(PollPostModel post);

    const SpacePoll& poll() const { return poll_; }
    bool busy() const { return busy_; }
    bool changing() const { return changing_; }
    const std::set<std::string>& selected() const { return selected_; }
    // The space every request names.
    std::string requestSpaceId() const;
    bool selectable() const;
    bool resultsShown() const { return poll_.resultsVisible && !selectable(); }
    bool isSelected(const SpacePollOption& option) const;
    bool isLeader(const SpacePollOption& option) const;

    void tapOption(const std::string& optionId);
    void submitSelected();
    void startChange();
    void cancelChange();
    void removeVote();
    platform::Future<void> confirmAndClose();
    platform::Future<void> confirmAndDelete();

    // The re-signing view of the photo at the medium tier, with a crossed
    // picture when it cannot load.
    static Gtk::Widget* defaultPollImage(const PhotoModel& photo);

private:
    using Request = std::function<platform::Future<SpacePoll>(SpacePollRepository&, std::string pollId,
                                                              std::string spaceId)>;
    void render();
    void restoreFocus();
    void run(Request request);
    void toast(const std::string& text);
    void toastFailure(std::exception_ptr failure);
    platform::ProviderContainer* container();
    Gtk::Widget* header();
    Gtk::Widget* metaRow();
    Gtk::Widget* optionTarget(Gtk::Widget& content, const SpacePollOption& option, bool chosen, bool choosing,
                              const std::string& name);
    Gtk::Widget* textOption(const SpacePollOption& option);
    Gtk::Widget* imageGrid();
    Gtk::Widget* imageTile(const SpacePollOption& option, int side);
    Gtk::Widget* footer();
    void openMenu(Gtk::Widget& anchor);

    PollPostModel post_;
    std::optional<std::string> spaceId_;
    ImageBuilder imageBuilder_;
    const platform::Clock* clock_;
    SpacePoll poll_;
    std::set<std::string> selected_;
    bool changing_ = false;
    bool busy_ = false;
    Gtk::Box* body_ = nullptr;
    // The control that had the keyboard focus before a rebuild, by name,
    // until a rebuild can give it back.
    std::string refocus_;
    int gridColumns_ = 0;
    int gridSide_ = 0;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
