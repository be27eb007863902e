#pragma once
// The form in which a member writes a poll for one space: the question,
// two to ten options (text, or a picture with an optional caption), the
// voting rules, when results show and an optional close time. Pictures are
// uploaded first, then the poll is created under one id that every attempt
// reuses, the space's feeds are invalidated and the sheet closes with true.
#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/picked_file.h"
#include "app/models/space_poll/space_poll.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/civil_date.h"
#include "platform/time/date_time.h"
#include "platform/time/time_of_day.h"

namespace Gtk {
class Button;
class Entry;
class Label;
class Switch;
class TextView;
class ToggleButton;
}  // namespace Gtk

namespace platform {
class Clock;
class ProviderContainer;
template <class T>
class DialogHandle;
}  // namespace platform

namespace quorvane {

class CreatePollSheet : public Gtk::Box {
public:
    using PickImage = std::function<platform::Future<std::optional<PickedFile>>(Gtk::Widget& context)>;

    static constexpr std::size_t kMinOptions = 2;
    static constexpr std::size_t kMaxOptions = 10;
    static constexpr int kMaxQuestion = 300;
    static constexpr int kMaxOptionText = 120;
    static constexpr const char* kFutureCloseTime = "Pick a close time in the future";
    static constexpr const char* kPostFailed = "The poll could not be posted. Please try again.";

    CreatePollSheet(platform::ProviderContainer& container, std::string spaceId, PickImage pickImage,
                    std::shared_ptr<platform::DialogHandle<bool>> handle, const platform::Clock* clock = nullptr);
    ~CreatePollSheet() override;

    // Why the poll cannot be posted yet, or none.
    std::optional<std::string> blocker() const;
    const std::string& pollId() const { return pollId_; }
    bool submitting() const { return submitting_; }
    const std::optional<std::string>& status() const { return status_; }
    const std::optional<std::string>& error() const { return error_; }
    std::size_t optionCount() const { return drafts_.size(); }
    const std::optional<platform::DateTime>& closesAt() const { return closesAt_; }
    PollResultsVisibility visibility() const { return visibility_; }

    void addOption();
    void removeOption(std::size_t index);
    platform::Future<void> attachImage(std::size_t index);
    void removeImage(std::size_t index);
    platform::Future<void> pickCloseDate();
    // The close time the pickers give: the day at the time, or at 17:00.
    void setCloseTime(platform::CivilDate day, std::optional<platform::TimeOfDay> time);
    void clearCloseTime();
    void chooseVisibility(PollResultsVisibility v);
    platform::Future<void> submit();

private:
    struct Draft {
        std::string id;
        Gtk::Box* row = nullptr;
        Gtk::Entry* entry = nullptr;
        Gtk::Button* imageButton = nullptr;
        Gtk::Button* removeButton = nullptr;
        std::optional<std::vector<std::uint8_t>> imageBytes;
        std::optional<std::string> fileName;
        std::optional<std::string> mimeType;
        bool isFilled() const;
    };

    void buildRow(Draft& draft);
    void refresh();
    void refreshRows();
    std::string questionText() const;
    platform::DateTime now() const;

    platform::ProviderContainer& container_;
    std::string spaceId_;
    PickImage pickImage_;
    std::weak_ptr<platform::DialogHandle<bool>> handle_;
    const platform::Clock* clock_;

    std::string pollId_;
    std::vector<std::unique_ptr<Draft>> drafts_;
    bool allowsMultiple_ = false;
    bool isAnonymous_ = false;
    bool canManage_ = false;
    PollResultsVisibility visibility_ = PollResultsVisibility::afterVote;
    std::optional<platform::DateTime> closesAt_;
    bool submitting_ = false;
    std::optional<std::string> status_;
    std::optional<std::string> error_;

    Gtk::TextView* question_ = nullptr;
    Gtk::Label* counter_ = nullptr;
    Gtk::Box* optionsBox_ = nullptr;
    Gtk::Button* addOption_ = nullptr;
    Gtk::Switch* multiple_ = nullptr;
    Gtk::Label* multipleSubtitle_ = nullptr;
    Gtk::Box* anonymousRow_ = nullptr;
    Gtk::Switch* anonymous_ = nullptr;
    Gtk::Label* anonymousSubtitle_ = nullptr;
    std::vector<Gtk::ToggleButton*> chips_;
    Gtk::Label* closeText_ = nullptr;
    Gtk::Button* clearClose_ = nullptr;
    Gtk::Button* setClose_ = nullptr;
    Gtk::Label* errorLabel_ = nullptr;
    Gtk::Label* statusLabel_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* post_ = nullptr;
    bool settingChips_ = false;
    platform::WidgetLifetime lifetime_;
};

// A picture from the desktop's image picker, re-encoded to fit 1600 by 1600
// at JPEG quality 85; none when nothing was picked or it does not decode.
platform::Future<std::optional<PickedFile>> pickPollImageFromGallery(Gtk::Widget& context);

// Opens the sheet over `context` for the space; true when a poll was posted.
platform::Future<bool> showCreatePollSheet(Gtk::Widget& context, platform::ProviderContainer& container,
                                           std::string spaceId,
                                           CreatePollSheet::PickImage pickImage = pickPollImageFromGallery);

}  // namespace quorvane
