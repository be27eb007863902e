#pragma once
// Exporting a case as a designed card: the member picks its size,
// background and mark, sees whether the case photo passed its check, then
// reviews the card for patient information and saves or shares it. The
// card is drawn once at its full size and only scaled in the preview.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/cases/case_model.h"
#include "app/models/photo/photo_model.h"
#include "app/repositories/photo/photo_deid_repository.h"
#include "app/services/export/instagram_share_service.h"
#include "app/views/cases/export/case_export_card.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_types.h"
#include "platform/ui/share_service.h"

namespace platform {
class SnackbarHost;
}

namespace quorvane {

class CaseExportCanvas;
class PhiExportConfirmationSheet;

// Which mark a card carries.
struct ExportMarkDecision {
    std::string markId;
    bool showQuorvaneMark = false;
    std::optional<ResolvedWatermark> customMark;
    bool isUnmarked() const { return !showQuorvaneMark && !customMark; }
    // A custom mark was chosen but is not loaded or not usable: the card
    // carries the product mark instead.
    bool markNotReady() const { return !isUnmarked() && markId != "quorvane" && !customMark; }
};

ExportMarkDecision decideExportMark(const std::string& markId, const std::optional<ResolvedWatermark>& resolved);

// "quorvane-case-" + the ratio with ":" as "x" + "-" + six lower-case hex
// digits, each drawn 0 to 15 by `digit`, + ".png".
std::string caseExportFileName(CaseExportPreset preset, const std::function<int()>& digit);
// A digit 0 to 15 from the kernel's random source.
int secureHexDigit();

// Records a UI breadcrumb; tests read what was recorded.
using CaseExportBreadcrumbs = std::function<void(const std::string& text)>;
extern const platform::Provider<CaseExportBreadcrumbs> caseExportBreadcrumbsProvider;

enum class _ExportStep { configure, instagram, confirm };

class CaseExportSheetView : public Gtk::Box {
public:
    CaseExportSheetView(platform::ProviderContainer& container, CaseModel theCase, std::optional<PhotoModel> photo,
                        bool startOnInstagram, std::function<void()> close);
    ~CaseExportSheetView() override;

    _ExportStep step() const { return step_; }
    CaseExportPreset preset() const { return preset_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& error() const { return error_; }
    bool photoOnCard() const { return photoOnCard_; }
    const CaseExportCard& card() const { return card_; }
    // The key the single-card flows capture by.
    static constexpr const char* kCardKey = "case-export-card";

    // The flows of the review panel.
    platform::Future<void> _exportAndSaveTo();
    platform::Future<void> _exportAndShare();
    platform::Future<void> _shareToInstagram();
    platform::Future<void> _shareCarouselToInstagram();
    // The photos that qualify for a carousel in the last build, in order.
    std::vector<std::string> carouselPhotoIds() const;
    bool carouselMode() const;

    const std::optional<InstagramShareTarget>& target() const { return target_; }
    const std::string& defaultCaption() const { return defaultCaption_; }
    const std::optional<std::string>& captionOverride() const { return captionOverride_; }

private:
    struct Derived;

    void scheduleRebuild();
    void rebuild();
    Derived derive();
    Gtk::Widget* buildConfigure(const Derived& d);
    Gtk::Widget* buildConfirm(const Derived& d);
    Gtk::Widget* buildInstagram(const Derived& d);
    void openInstagram();
    platform::Future<bool> _copyCaption(std::string caption);
    void _finishInstagramShare(const std::string& caption, bool copied, int cards, platform::SnackbarHost* host,
                               InstagramShareOutcome outcome, InstagramShareTarget target);
    std::string phiIdentity() const;
    Gtk::Widget* previewOf(double maxHeight);
    std::string confirmSignature(const Derived& d) const;
    void recheck();
    void retryPhotoLoad();
    void record(const std::string& text);

    template <class P>
    typename P::ReadType watchValue(const P& provider);

    platform::Future<std::optional<std::string>> _authorizeExport();
    void _abortWithRefusal(const std::string& text);
    platform::Future<std::vector<std::uint8_t>> captureCard();
    std::string _fileName() const;
    platform::ShareOrigin _shareAnchor();
    void startFlow();
    // Records the failure and, while the sheet is shown, says it.
    void endFailed(const platform::WidgetLifetime::Token& alive, const char* breadcrumb, const char* text);
    // Authorises the drawn photo, then captures the card; none when the
    // flow stopped (a refusal, shown, or the sheet is gone).
    platform::Future<std::optional<std::vector<std::uint8_t>>> authorizedCapture(platform::WidgetLifetime::Token alive);
    // The sheet is on screen for the member who opened it.
    bool shown(const platform::WidgetLifetime::Token& alive) const;

    platform::ProviderContainer& container_;
    CaseModel case_;
    std::optional<PhotoModel> givenPhoto_;
    std::function<void()> close_;

    _ExportStep step_ = _ExportStep::configure;
    CaseExportPreset preset_ = CaseExportPreset::portrait45;
    std::optional<CaseExportTheme> chosenTheme_;
    std::optional<std::string> chosenMarkId_;
    bool busy_ = false;
    std::optional<std::string> error_;
    bool rechecking_ = false;
    std::optional<InstagramShareTarget> target_;
    std::optional<std::string> captionOverride_;
    CaseExportPreset feedPreset_ = CaseExportPreset::portrait45;
    std::string defaultCaption_;
    bool carouselOn_ = false;
    // _CarouselCard: a qualifying photo, its image (null while none), the
    // key its canvas is captured by, and the card it is drawn as.
    struct _CarouselCard {
        PhotoModel photo;
        CaseExportImage image;
        std::string key;
        CaseExportCard card;
    };
    std::vector<_CarouselCard> carouselCards_;
    int carouselQualified_ = 0;
    std::vector<std::string> reminders_;
    bool photoOnCard_ = false;
    std::optional<PhotoModel> photo_;
    CaseExportCard card_;

    CaseExportCanvas* canvas_ = nullptr;
    std::map<std::string, platform::ProviderSubscription> watches_;
    std::set<std::string> needed_;
    bool rebuildQueued_ = false;
    // The session the sheet was opened in; the next one closes it.
    std::uint64_t openedGeneration_ = 0;
    std::uint64_t generationListener_ = 0;
    bool memberGone_ = false;
    Gtk::Box* body_ = nullptr;
    // The review on screen and what it was built for.
    PhiExportConfirmationSheet* panel_ = nullptr;
    std::string panelSignature_;
    Gtk::Widget* confirmBack_ = nullptr;
    Gtk::Label* confirmError_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

struct CaseExportSheet {
    // Records "ExportCaseCardOpened" and opens the sheet; completes when it
    // closes.
    static platform::Future<void> show(Gtk::Widget& context, platform::ProviderContainer& container,
                                       const CaseModel& theCase, std::optional<PhotoModel> photo = std::nullopt,
                                       bool startOnInstagram = false);
};

}  // namespace quorvane
