#pragma once
// The Watermarks settings page ("/settings/watermarks"): the mark the
// member's exported case cards carry by default, their own marks (a PNG
// logo or a text mark) to add and remove, and the logos of their spaces
// with their approval. Every write refreshes whatever shows the default
// mark: the catalogue, the export sheet's marks and the member's record.
// Its settings row (WatermarksSettingsTile) names the default mark.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/repositories/watermark/watermark_repository.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
class RouteContext;
struct RouterState;
}  // namespace platform

namespace quorvane {

inline constexpr std::size_t kMaxWatermarkPngBytes = 2'097'152;

// What the text mark sheet gives: the trimmed text.
struct TextMarkDraft {
    std::string text;
};

enum class _AddChoice { upload, text };

// The name a picked file's mark gets: without a final ".png" in any case.
std::string watermarkNameOfFile(const std::string& fileName);
// The member-facing text of the marks' default, as the settings row shows
// it: the default mark's name, else "Quorvane mark".
std::string watermarkDefaultName(const WatermarkCatalog* catalog);

// One mark's row: radio, preview, title and lines, lock, remove button.
class WatermarkMarkTile : public Gtk::Box {
public:
    struct Params {
        std::string key;
        std::string title;
        std::optional<std::string> subtitle;
        std::string icon;
        std::optional<std::string> previewUrl;
        bool selected = false;
        bool usable = true;
        bool busy = false;
        std::function<void()> onChoose;
        std::function<void()> onRemove;  // none: no remove button
        std::optional<std::string> approvalLine;
        std::function<void()> onApproval;
    };
    explicit WatermarkMarkTile(Params params);
    Gtk::Button& chooseButton() { return *choose_; }
    Gtk::Button* removeButton() { return remove_; }
    Gtk::Button* approvalButton() { return approval_; }
    const Params& params() const { return params_; }

private:
    Params params_;
    Gtk::Button* choose_ = nullptr;
    Gtk::Button* remove_ = nullptr;
    Gtk::Button* approval_ = nullptr;
};

// The text mark sheet's content: the handle field, the sample card and the
// two buttons.
class TextMarkSheet : public Gtk::Box {
public:
    using Close = std::function<void(std::optional<TextMarkDraft>)>;
    static constexpr const char* kPlaceholder = "@yourhandle";
    explicit TextMarkSheet(Close close);
    Gtk::Entry& field() { return field_; }
    Gtk::Button& saveButton() { return *save_; }
    // The sample's text and whether it is the placeholder.
    std::string sampleText() const;
    bool showsPlaceholder() const;

private:
    void changed();
    Close close_;
    Gtk::Entry field_;
    Gtk::Label counter_;
    Gtk::Widget* sample_ = nullptr;
    Gtk::Button* save_ = nullptr;
    bool cleaning_ = false;
};

class WatermarksSettingsPage : public Gtk::Box {
public:
    explicit WatermarksSettingsPage(platform::ProviderContainer& container);
    ~WatermarksSettingsPage() override;

    bool busy() const { return busy_; }
    // The rows as shown, by key ("watermarks.settings.mark.<id>").
    WatermarkMarkTile* tile(const std::string& key) const;
    Gtk::Button* addButton() const { return add_; }

    platform::Future<void> setDefault(std::optional<std::string> markId);
    platform::Future<void> remove(WatermarkAsset mark);
    platform::Future<void> chooseAddition();
    platform::Future<void> uploadPng();
    platform::Future<void> addTextMark();

private:
    void render();
    void setBusy(bool busy);
    void invalidateAfterWrite();
    // After a write, with the page still shown: not busy, and the refresh
    // or the failure's text.
    void finishWrite(const WatermarkWriteResult& result, const char* fallback, const char* success = nullptr);
    void showError(const std::optional<std::string>& message, const std::string& fallback);
    void openSpace(const WatermarkAsset& mark);

    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    Gtk::Box* body_ = nullptr;
    Gtk::Button* add_ = nullptr;
    bool loading_ = true;
    std::optional<WatermarkCatalog> catalog_;
    bool busy_ = false;
};

// The settings row ("settings.watermarks"): "Watermarks", and "On your
// exports: " with the default mark's name.
class WatermarksSettingsTile : public Gtk::Box {
public:
    explicit WatermarksSettingsTile(platform::ProviderContainer& container);
    ~WatermarksSettingsTile() override;
    std::string subtitle() const { return subtitle_; }

private:
    void render();
    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    std::string subtitle_;
};

Gtk::Widget* buildWatermarksSettingsPage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
