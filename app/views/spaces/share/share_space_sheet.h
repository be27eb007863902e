#pragma once
// The sheet that shares a space: its public link as text and as a QR code,
// who can open it, and the share and copy buttons.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>

#include "app/models/space/space_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace quorvane {

class QrCodeView;

inline constexpr const char* kSpaceLinkCopied = "Space link copied";

// The sentence on who can open the link.
std::string shareSpaceExplainer(const SpaceModel& space);

class ShareSpaceSheet : public Gtk::Box {
public:
    ShareSpaceSheet(SpaceModel space, std::function<void()> onClose);
    ~ShareSpaceSheet() override;

    // Opens the sheet; completes when it closes.
    static platform::Future<void> show(Gtk::Widget& context, SpaceModel space);

    const std::string& link() const { return link_; }
    Gtk::Label* linkLabel() const { return linkLabel_; }
    Gtk::Label* explainerLabel() const { return explainer_; }
    Gtk::Widget* qrBox() const { return qrBox_; }
    QrCodeView* qrCode() const { return qr_; }
    Gtk::Button* shareButton() const { return share_; }
    Gtk::Button* copyButton() const { return copy_; }

    void shareLink();
    platform::Future<void> copyLink();

private:
    SpaceModel space_;
    std::function<void()> onClose_;
    std::string link_;
    Gtk::Label* linkLabel_ = nullptr;
    Gtk::Label* explainer_ = nullptr;
    Gtk::Widget* qrBox_ = nullptr;
    QrCodeView* qr_ = nullptr;
    Gtk::Button* share_ = nullptr;
    Gtk::Button* copy_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
