#pragma once
// The assistant's thinking above its answer: while it thinks, a pulsing
// "Thinking..." and the last lines of the thought; once done, a one-line
// "Thought for Ns" that opens the whole thought as Markdown.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>

#include "app/models/ai/veska_thinking_trace.h"

namespace platform {
class MarkdownView;
}

namespace quorvane {

class MIcon;

// The text without its "**" marks.
std::string stripThoughtMarkers(const std::string& text);
// The last four lines of the text, trimmed.
std::string veskaThinkingTail(const std::string& text);

// What the member opened; kept by the host under the answer's id so it
// survives the section being built again.
struct VeskaThinkingSectionState {
    bool expanded = false;
};

class VeskaThinkingSection : public Gtk::Box {
public:
    explicit VeskaThinkingSection(VeskaThinkingTrace trace,
                                  std::shared_ptr<VeskaThinkingSectionState> state = nullptr);
    ~VeskaThinkingSection() override;

    void setTrace(VeskaThinkingTrace trace);
    const VeskaThinkingTrace& trace() const { return trace_; }

    bool active() const { return !trace_.isClosed(); }
    bool expanded() const { return active() || state_->expanded; }
    void toggle();

    Gtk::Button& header() { return header_; }
    Gtk::Label& headerLabel() { return label_; }
    // The shown thought: a label while thinking, Markdown once done; null
    // when nothing is shown.
    Gtk::Widget* body() const;
    platform::MarkdownView* markdown() const { return markdown_; }
    Gtk::Label& liveText() { return live_; }
    // The pulsing label's opacity now.
    double pulseOpacity() const { return label_.get_opacity(); }

private:
    void refresh();
    void startPulse();
    void stopPulse();

    VeskaThinkingTrace trace_;
    std::shared_ptr<VeskaThinkingSectionState> state_;
    Gtk::Button header_;
    Gtk::Box headerRow_;
    MIcon* bulb_ = nullptr;
    MIcon* chevron_ = nullptr;
    Gtk::Label label_;
    Gtk::Label live_;
    platform::MarkdownView* markdown_ = nullptr;
    std::string markdownText_;
    guint tick_ = 0;
    gint64 pulseStart_ = 0;
};

}  // namespace quorvane
