#pragma once
// The procedure-code field and its sheet: a read-only field that shows the
// chosen code and opens the sheet, which lists the active codes under
// category chips, with a "For you" view of the member's favourites, recents
// and the common codes, and a search box. The code set's rights notice
// comes with every view that lists codes.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/views/cases/procedure/cdt_picker_rows.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class SelectableButton;
class VirtualList;
class ProviderContainer;
}  // namespace platform

namespace quorvane {

class MIcon;
class MIconButton;
class MTappable;

class CdtCopyrightNotice : public Gtk::Label {
public:
    static constexpr const char* kText = "CDT codes and descriptors \xC2\xA9 American Dental Association. All rights reserved.";
    CdtCopyrightNotice();
};

// The sheet's answer when the member clears the field: a code with no text.
const CdtCode& cdtClearedMarker();

class CdtPickerSheet : public Gtk::Box {
public:
    // A code, the cleared marker, or none (dismissed).
    using Close = std::function<void(std::optional<CdtCode>)>;
    CdtPickerSheet(std::optional<CdtCode> selected, std::vector<std::string> preferredCategories, Close close);
    ~CdtPickerSheet() override;

    const std::vector<std::string>& chips() const { return chips_; }
    const std::string& activeChip() const { return activeChip_; }
    void setActiveChip(const std::string& id);
    void setQuery(const std::string& query);
    const std::vector<CdtPickerRow>& rows() const { return rows_.rows; }
    Gtk::Entry& searchField() { return search_; }
    platform::VirtualList* list() const { return list_; }

private:
    void follow(platform::ProviderContainer& container);
    void showCodes(const CdtCodeList& list);
    void render();
    void bindRow(Gtk::Widget& row, const std::string& key);
    Gtk::Widget* createRow(int type);

    std::optional<CdtCode> selected_;
    Close close_;
    std::vector<std::string> chips_;
    std::string activeChip_;
    std::string query_;
    CdtCodeList received_;
    std::vector<CdtCode> active_;
    std::unique_ptr<CdtSearchIndex> index_;
    CdtUserPrefs prefs_;
    CdtPickerRows rows_;
    std::unordered_map<std::string, std::size_t> keyIndex_;
    std::vector<platform::SelectableButton*> chipButtons_;
    bool following_ = false;
    bool loaded_ = false;

    Gtk::Entry search_;
    MIconButton* clearSearch_ = nullptr;
    Gtk::Stack area_;
    Gtk::Box emptyBox_{Gtk::ORIENTATION_VERTICAL};
    platform::VirtualList* list_ = nullptr;
    platform::ProviderContainer* container_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

class CdtCodePicker : public Gtk::Box {
public:
    using OnChanged = std::function<void(const std::optional<CdtCode>&)>;
    struct Params {
        OnChanged onChanged{};
        std::optional<CdtCode> value{};
        std::optional<std::vector<std::string>> preferredCategories{};
        std::string labelText{};
        std::string hintText{};
    };
    // The sheet opens in a dialog from this window width up, else in a
    // bottom sheet of 85 % of the window height.
    static constexpr int kDialogFromWidth = 720;
    static constexpr int kDialogWidth = 600;
    static constexpr int kDialogHeight = 680;

    explicit CdtCodePicker(Params params);
    ~CdtCodePicker() override;

    // The owner's rebuild: a different code is shown, nothing is reported.
    void setValue(const std::optional<CdtCode>& value);
    void setPreferredCategories(std::optional<std::vector<std::string>> categories);
    const std::optional<CdtCode>& shown() const { return shown_; }
    // "" or "D2740 · Crown".
    std::string displayText() const;
    // What a tap on the field does.
    void open();
    MTappable& field() { return *field_; }
    Gtk::Widget* clearButton() const;

private:
    void setShown(std::optional<CdtCode> code, bool report);
    void reflect();

    Params params_;
    std::optional<CdtCode> shown_;
    MTappable* field_ = nullptr;
    Gtk::Label* text_ = nullptr;
    MIcon* arrow_ = nullptr;
    MIconButton* clear_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
