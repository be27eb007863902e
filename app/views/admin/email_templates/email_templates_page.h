#pragma once
// The administrators' list of e-mail templates: each template's name,
// subject and last change, opening its editor; refresh, pull to refresh,
// and an error with Retry when the list cannot be loaded.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <string>
#include <vector>

#include "app/repositories/email_template/email_template.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Stack;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// One row: the template and what a tap does.
class EmailTemplateItem : public Gtk::Button {
public:
    EmailTemplateItem(EmailTemplate emailTemplate, std::function<void()> onTap);
    const EmailTemplate& emailTemplate() const { return template_; }
    // The texts the row shows, in order (name, subject, "Updated: ...").
    const std::vector<std::string>& lines() const { return lines_; }

private:
    EmailTemplate template_;
    std::vector<std::string> lines_;
};

class EmailTemplatesPage : public Gtk::Box {
public:
    explicit EmailTemplatesPage(platform::ProviderContainer& container);
    ~EmailTemplatesPage() override;

    // "loading", "list", "empty" or "error".
    const std::string& shownState() const { return state_; }
    std::vector<EmailTemplateItem*> items() const;
    Gtk::Button* refreshButton() const { return refresh_; }
    platform::Future<void> refresh();
    void open(const EmailTemplate& emailTemplate);

private:
    void render();

    platform::ProviderContainer& container_;
    std::string state_;
    Gtk::Stack* stack_ = nullptr;
    Gtk::Box* listBox_ = nullptr;
    Gtk::Box* errorBox_ = nullptr;
    Gtk::Button* refresh_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// The page behind the administrator gate ("isQuorvaneAdmin").
Gtk::Widget* emailTemplatesRoute(platform::ProviderContainer& container);

}  // namespace quorvane
