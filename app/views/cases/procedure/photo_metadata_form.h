#pragma once
// Tagging photos: the Edit Case page's "Procedure tagging" block (one of
// the case's codes or a new one, and a tooth site when the code has one),
// and the stage field of a staged photo's card.
#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/stack.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/views/cases/procedure/photo_metadata.h"
#include "platform/state/provider_container.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class CdtCodePicker;
class MTappable;
class ToothSitePicker;

class CdtStageDropdown : public Gtk::Box {
public:
    using OnChanged = std::function<void(const std::optional<CdtProcedureStage>&)>;
    struct Params {
        std::optional<CdtCode> code{};
        OnChanged onChanged{};
        std::optional<CdtProcedureStage> initialStage{};
        std::string labelText = "Stage for this photo";
    };
    explicit CdtStageDropdown(Params params);
    ~CdtStageDropdown() override;

    // The owner's rebuild with the photo's code: another code (by its text)
    // clears the stage and, after the frame, reports none once.
    void setCode(const std::optional<CdtCode>& code);
    const std::optional<CdtProcedureStage>& selected() const { return selected_; }
    // "none", "loading", "failed", "empty" or "list".
    std::string state() const;
    Gtk::ComboBoxText& dropdown() { return dropdown_; }

private:
    void follow();
    void showStages(const CdtStageList& stages);
    void show(const std::string& state);

    Params params_;
    std::optional<CdtProcedureStage> selected_;
    CdtStageList stages_;
    platform::ProviderSubscription subscription_;
    bool filling_ = false;
    Gtk::Stack stack_;
    Gtk::ComboBoxText dropdown_;
    Gtk::Label disabledText_;
    platform::WidgetLifetime lifetime_;
};

class EditCasePhotoMetadataForm : public Gtk::Box {
public:
    enum class ChoiceMode { existing, addNew };
    struct Params {
        std::vector<std::string> existingCodes{};
        PhotoMetadata initial{};
        std::function<void(const PhotoMetadata&)> onChanged{};
    };
    explicit EditCasePhotoMetadataForm(Params params);
    ~EditCasePhotoMetadataForm() override;

    const std::optional<ChoiceMode>& mode() const { return mode_; }
    PhotoMetadata value() const { return {code_, site_}; }
    CdtCodePicker* picker() const { return picker_; }
    ToothSitePicker* sitePicker() const { return sitePicker_; }

    // The row actions, as a tap runs them.
    void chooseExisting(const std::string& code);
    void chooseAddNew();

private:
    void follow();
    void reflect(bool siteChanged);
    void report();

    Params params_;
    std::optional<ChoiceMode> mode_;
    std::optional<CdtCode> code_;
    std::optional<ToothSiteSelection> site_;
    CdtCodeList codes_;
    std::vector<std::pair<std::string, MTappable*>> rows_;
    MTappable* addNew_ = nullptr;
    CdtCodePicker* picker_ = nullptr;
    Gtk::Box siteSlot_{Gtk::ORIENTATION_VERTICAL};
    ToothSitePicker* sitePicker_ = nullptr;
    bool following_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
