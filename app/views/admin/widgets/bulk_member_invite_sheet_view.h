#pragma once
// The bulk invite sheet itself: the paste box, the upload, the defaults and
// the note; the review with a tile per row; the batches on their way and a
// result per person. Its rules and texts are BulkMemberInviteSheet's.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/views/admin/widgets/bulk_member_invite_sheet.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/ui/text_file_open.h"

namespace platform {
class CountedTextView;
class ProviderContainer;
class VirtualList;
}  // namespace platform

namespace quorvane {

class BulkMemberInviteSheetView : public Gtk::Box {
public:
    enum class Stage { input, preview, results };

    // `close` closes whatever holds the sheet; `choose` stands in for the
    // desktop's file dialog when given.
    BulkMemberInviteSheetView(platform::ProviderContainer& container, BulkInviteSpace space,
                              std::function<void()> close, platform::FileChooser choose = {});
    ~BulkMemberInviteSheetView() override;

    Stage stage() const { return stage_; }
    bool sending() const { return sending_; }
    const std::string& progressText() const { return progress_; }
    const std::string& inputError() const { return inputError_; }
    std::optional<MemberTypeCopy> defaultMemberType() const { return defaultType_; }
    const std::string& defaultAccess() const { return defaultAccess_; }
    // Offered only while the member may make admins of this space.
    bool adminOffered() const;
    const std::vector<BulkMemberInviteSheet::_RowOutcome>& outcomes() const { return outcomes_; }

    std::string pasteText() const;
    void setPasteText(const std::string& text);
    void setNote(const std::string& text);
    void review();
    void back();
    platform::Future<void> uploadCsv();
    // The rows of the review as it would be drawn now, each with its
    // position among the draft rows.
    std::vector<std::pair<std::size_t, BulkInvitePreviewRow>> preview() const;
    void removeDraftRow(std::size_t draftPosition);
    platform::Future<void> send();

private:
    void buildInput();
    void showStage(Stage stage);
    void renderPreview();
    void renderResults();
    void selectType(std::optional<MemberTypeCopy> type);
    void setInputError(const std::string& text);
    void refreshControls();
    std::unordered_set<std::string> pendingInviteEmails() const;
    Gtk::Widget* makeTile(bool result);
    void bindPreviewTile(Gtk::Widget& tile, const std::string& key);
    void bindResultTile(Gtk::Widget& tile, const std::string& key);

    platform::ProviderContainer& container_;
    BulkInviteSpace space_;
    std::vector<std::string> domains_;
    std::vector<MemberTypeCopy> choices_;
    std::function<void()> close_;
    platform::FileChooser choose_;

    Stage stage_ = Stage::input;
    std::optional<MemberTypeCopy> defaultType_;
    std::string defaultAccess_ = "member";
    bool mayAssignAdmins_ = false;
    std::vector<BulkInviteDraftRow> drafts_;
    std::set<std::size_t> removed_;
    bool sending_ = false;
    std::string progress_;
    std::vector<BulkMemberInviteSheet::_RowOutcome> outcomes_;
    std::string inputError_;
    bool choosingType_ = false;

    // The rows on screen, by list position, with their draft positions.
    std::vector<std::pair<std::size_t, BulkInvitePreviewRow>> shown_;

    Gtk::Button* closeButton_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Box* input_ = nullptr;
    Gtk::TextView paste_;
    Gtk::Label pasteHint_;
    Gtk::Label inputErrorLabel_;
    std::vector<std::pair<MemberTypeCopy, Gtk::ToggleButton*>> typeChips_;
    Gtk::RadioButton memberSegment_;
    Gtk::RadioButton adminSegment_;
    platform::CountedTextView* note_ = nullptr;

    Gtk::Box* previewStage_ = nullptr;
    Gtk::Label* summary_ = nullptr;
    Gtk::Box* banner_ = nullptr;
    Gtk::Label* bannerText_ = nullptr;
    platform::VirtualList* list_ = nullptr;
    Gtk::Label* progressLabel_ = nullptr;
    Gtk::Button* backButton_ = nullptr;
    Gtk::Button* sendButton_ = nullptr;

    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
