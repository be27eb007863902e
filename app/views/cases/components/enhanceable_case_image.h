#pragma once
// A stored case photo shown as the server's enhanced version or as the
// original, with the chip that switches between them, the "PHI removed"
// badge, the pulsing "Enhancing…" chip while the server works, and a panel
// when the enhanced version cannot be loaded. While the photo is still being
// enhanced it reads the photo again every 10 seconds, at most nine times.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/photo/photo_model.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/ui/tween.h"

namespace quorvane {

class FreshPhotoSource;
class SignedNetworkImage;

class EnhanceableCaseImage : public Gtk::Overlay {
public:
    using Refetch = std::function<platform::Future<std::optional<PhotoModel>>()>;
    struct Params {
        PhotoModel photo;
        // How the original shows; called again only for another photo.
        std::function<Gtk::Widget*(const PhotoModel&)> plainImage;
        std::string semanticLabel;
        // Reads the photo again; none on any failure.
        Refetch refetch;
        // Tests: the fresh-photo provider seen through this.
        std::shared_ptr<FreshPhotoSource> freshSource;
    };
    enum class EnhancedLoad { loading, loaded, failed };

    static constexpr int kMaxPolls = 9;
    static constexpr platform::Duration kPollInterval = std::chrono::seconds(10);
    static constexpr platform::Duration kPulseHalfPeriod = std::chrono::milliseconds(1100);
    static constexpr double kPulseLow = 0.55;
    static constexpr const char* kUnavailableTitle = "Enhanced image unavailable";
    static constexpr const char* kUnavailableText =
        "Tap the chip to view the original. The original has not had burned-in patient information removed.";

    explicit EnhanceableCaseImage(Params params);
    ~EnhanceableCaseImage() override;

    // Same photo id: taken only when it brings an enhanced URL this one
    // lacks. Another photo starts over.
    void setParams(Params params);

    const PhotoModel& photo() const { return photo_; }
    bool showingOriginal() const { return showOriginal_; }
    EnhancedLoad enhancedLoad() const { return load_; }
    int pollCount() const { return polls_; }
    bool polling() const { return timer_.isActive(); }
    bool pulsing() const { return pulsing_; }
    double pendingChipOpacity() const { return pendingChip_.get_opacity(); }
    // The enhanced view once it was shown.
    SignedNetworkImage* enhancedImage() const { return enhanced_; }
    Gtk::Button& toggleChip() { return toggle_; }
    // What the chip does when tapped.
    void toggleVariant();

private:
    void syncPolling();
    void stopPolling(bool stopPulse = true);
    platform::Future<void> pollOnce();
    void markEnhancedLoad(const std::string& url, EnhancedLoad state);
    void rebuild();
    void refreshChips();
    void showPlain();
    void showEnhanced(const std::string& url);
    void startPulse();
    void stopPulseNow();
    void pulseRun(bool rising);
    bool hasEnhancedUrl() const;

    Params params_;
    PhotoModel photo_;
    bool showOriginal_ = false;
    int polls_ = 0;
    platform::TimerHandle timer_;
    bool pulsing_ = false;
    platform::Tween pulse_;
    EnhancedLoad load_ = EnhancedLoad::loading;
    std::optional<std::string> loadUrl_;

    Gtk::Box base_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Widget* plain_ = nullptr;
    std::string plainFor_;
    SignedNetworkImage* enhanced_ = nullptr;
    Gtk::Box chips_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Box pendingChip_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Spinner pendingSpinner_;
    Gtk::Label pendingLabel_{"Enhancing…"};
    Gtk::Button toggle_;
    Gtk::Box toggleBox_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Image toggleIcon_;
    Gtk::Label toggleLabel_;
    Gtk::Box phiBadge_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Image phiIcon_;
    Gtk::Label phiLabel_{"PHI removed"};
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
