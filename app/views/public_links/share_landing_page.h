#pragma once
// The landing of a shared case for a visitor, in a dark palette of its own
// whatever the app's theme: the product word, who shared the case, the case
// card (its image, or the brand panel), and the ways in: apply (with the
// sharer's referral code) or sign in and come back to the same short link.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/stack.h>

#include <string>

#include "app/repositories/invite/share_referral.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CachedImage;

class ShareLandingPage : public Gtk::Box {
public:
    // The page's own parts. The word "Quorvane" on a diagonal two-colour
    // gradient, in place of a card image.
    class BrandPanel : public Gtk::DrawingArea {
    public:
        BrandPanel();

    protected:
        bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    };

    // The case card: the image area at 1.91 to 1, the title and description.
    class CaseCard : public Gtk::Box {
    public:
        explicit CaseCard(const ShareLanding& landing);
        bool showsBrandPanel() const;
        CachedImage* image() const { return image_; }

    private:
        Gtk::Stack* area_ = nullptr;
        CachedImage* image_ = nullptr;
    };

    ShareLandingPage(platform::ProviderContainer& container, std::string shortId, ShareLanding landing);
    ~ShareLandingPage() override;

    const std::string& shortId() const { return shortId_; }
    const ShareLanding& landing() const { return landing_; }
    CaseCard* card() const { return card_; }
    std::string _applyPath() const;

private:
    platform::ProviderContainer& container_;
    std::string shortId_;
    ShareLanding landing_;
    CaseCard* card_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
