#pragma once
// One answer of the assistant: three pulsing dots while it has not begun,
// then its text as streaming Markdown, and under it copy, the two
// regenerate actions and the meta line. Links open in the browser, and only
// web links do.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/ui/tween.h"

namespace quorvane {

class StreamingMarkdown;

// Hands a web address to the desktop's browser (the app's link opener);
// completes once handed over.
platform::Future<void> launchAnswerLink(Gtk::Widget& context, const std::string& uri);
// An answer's link rule: absolute http and https addresses only.
bool isAnswerLink(const std::string& uri);

class AIMessageBox : public Gtk::EventBox {
public:
    struct Params {
        std::string text;
        std::function<void()> regenerate;
        std::function<void()> regenerateDeeper;
        std::optional<std::string> meta;
        bool typing = false;
        bool streaming = false;
        // Fades in; an answer drawn again (a row rebuilt) shows at once.
        bool fadeIn = true;
    };

    static constexpr const char* kNoResponse = "[No response generated]";
    static constexpr const char* kCopied = "AI response copied to clipboard";

    explicit AIMessageBox(Params params);
    ~AIMessageBox() override;

    // Shows new values in place; the text's finished part is not parsed again.
    void update(Params params);

    const Params& params() const { return params_; }
    StreamingMarkdown* markdown() const { return markdown_; }
    Gtk::Widget* typingIndicator() const { return typing_; }
    Gtk::Box& actions() { return actions_; }
    // Copies the answer's raw text; true when it is on the clipboard.
    platform::Future<bool> copyResponse();
    // What a tap on a link does.
    void onTapLink(const std::string& uri);

private:
    void rebuildActions();
    void applyActionsVisibility();

    Params params_;
    Gtk::Box column_;
    Gtk::Box actions_;
    Gtk::Widget* typing_ = nullptr;
    StreamingMarkdown* markdown_ = nullptr;
    bool hover_ = false;
    platform::Tween fadeIn_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
