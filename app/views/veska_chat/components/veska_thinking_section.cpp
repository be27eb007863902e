#include "app/views/veska_chat/components/veska_thinking_section.h"

#include <gtk/gtk.h>

#include <cmath>
#include <vector>

#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/chat/components/ai_message_box.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/markdown/markdown_view.h"
#include "platform/ui/tween.h"

namespace quorvane {

namespace {

constexpr const char* kThinkingCss =
    ".veska-thinking, .veska-thinking label { font-size: 12px; color: @on_surface_variant; }\n"
    ".veska-thinking-header { border-radius: 12px; padding: 0 4px; }\n"
    ".veska-thinking-heading { font-weight: 600; }\n";

std::string thinkingTrimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(b, e - b + 1);
}

}  // namespace

std::string stripThoughtMarkers(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '*') {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string veskaThinkingTail(const std::string& text) {
    const auto e = text.find_last_not_of(" \t\r\n\f\v");
    const std::string body = e == std::string::npos ? std::string() : text.substr(0, e + 1);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const auto nl = body.find('\n', start);
        lines.push_back(body.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    std::string kept;
    const std::size_t from = lines.size() > 4 ? lines.size() - 4 : 0;
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (i > from) kept += "\n";
        kept += lines[i];
    }
    return thinkingTrimmed(kept);
}

VeskaThinkingSection::VeskaThinkingSection(VeskaThinkingTrace trace, std::shared_ptr<VeskaThinkingSectionState> state)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), trace_(std::move(trace)),
      state_(state ? std::move(state) : std::make_shared<VeskaThinkingSectionState>()),
      headerRow_(Gtk::ORIENTATION_HORIZONTAL, 0) {
    installScreenStyleOnce("veska-thinking", kThinkingCss);
    set_name("veska-thinking-section");
    get_style_context()->add_class("veska-thinking");
    header_.set_name("veska-thinking-toggle");
    header_.set_relief(Gtk::RELIEF_NONE);
    header_.set_halign(Gtk::ALIGN_START);
    header_.get_style_context()->add_class("veska-thinking-header");
    bulb_ = Gtk::make_managed<MIcon>("lightbulb_outline", 14);
    bulb_->set_margin_end(6);
    a11y::exclude(*bulb_);
    headerRow_.pack_start(*bulb_, Gtk::PACK_SHRINK);
    label_.get_style_context()->add_class("veska-thinking-heading");
    headerRow_.pack_start(label_, Gtk::PACK_SHRINK);
    chevron_ = Gtk::make_managed<MIcon>("expand_more", 16);
    a11y::exclude(*chevron_);
    chevron_->set_no_show_all(true);
    headerRow_.pack_start(*chevron_, Gtk::PACK_SHRINK);
    header_.add(headerRow_);
    header_.signal_clicked().connect([this] { toggle(); });
    pack_start(header_, Gtk::PACK_SHRINK);

    live_.set_name("veska-thinking-text");
    live_.set_xalign(0);
    live_.set_line_wrap(true);
    live_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    live_.set_margin_start(20);
    live_.set_margin_top(2);
    live_.set_margin_bottom(4);
    live_.set_no_show_all(true);
    pack_start(live_, Gtk::PACK_SHRINK);
    show_all();
    refresh();
}

VeskaThinkingSection::~VeskaThinkingSection() { stopPulse(); }

Gtk::Widget* VeskaThinkingSection::body() const {
    if (markdown_) return markdown_;
    if (live_.get_visible()) return const_cast<Gtk::Label*>(&live_);
    return nullptr;
}

void VeskaThinkingSection::setTrace(VeskaThinkingTrace trace) {
    if (trace == trace_) return;
    // A thought that has just ended starts folded.
    if (!trace_.isClosed() && trace.isClosed()) state_->expanded = false;
    trace_ = std::move(trace);
    refresh();
}

void VeskaThinkingSection::toggle() {
    if (active()) return;
    state_->expanded = !state_->expanded;
    refresh();
}

void VeskaThinkingSection::refresh() {
    const bool isActive = active();
    const std::string text = thinkingTrimmed(trace_.text());
    if (isActive) {
        label_.set_name("veska-thinking-label");
        label_.set_text("Thinking...");
        chevron_->hide();
        header_.set_size_request(-1, 24);
        a11y::setName(header_, "Veska is thinking");
        a11y::setLiveRegion(header_, true);
        startPulse();
    } else {
        const std::string seconds = std::to_string(trace_.seconds());
        label_.set_name("veska-thought-for");
        label_.set_text("Thought for " + seconds + "s");
        chevron_->setIcon(state_->expanded ? "expand_less" : "expand_more");
        chevron_->show();
        header_.set_size_request(-1, 48);
        a11y::setName(header_, "Veska thought for " + seconds + " seconds");
        a11y::setLiveRegion(header_, false);
        a11y::setExpanded(header_, state_->expanded);
        stopPulse();
    }
    const bool showBody = expanded() && !text.empty();
    if (showBody && isActive) {
        if (markdown_) {
            gtk_widget_destroy(GTK_WIDGET(markdown_->gobj()));
            markdown_ = nullptr;
        }
        live_.set_text(stripThoughtMarkers(veskaThinkingTail(trace_.text())));
        live_.show();
    } else if (showBody) {
        live_.hide();
        if (!markdown_ || markdownText_ != text) {
            if (markdown_) gtk_widget_destroy(GTK_WIDGET(markdown_->gobj()));
            platform::MarkdownView::Options o;
            o.selectable = false;
            o.bodyStyle = "text-body-small";
            o.onLink = [this](const std::string& uri) {
                if (isAnswerLink(uri)) launchAnswerLink(*this, uri).ignore();
            };
            markdown_ = Gtk::make_managed<platform::MarkdownView>(o);
            markdown_->set_name("veska-thinking-text");
            markdown_->set_margin_start(20);
            markdown_->set_margin_top(2);
            markdown_->set_margin_bottom(4);
            markdown_->setMarkdown(text);
            markdownText_ = text;
            pack_start(*markdown_, Gtk::PACK_SHRINK);
        }
        markdown_->show_all();
    } else {
        live_.hide();
        if (markdown_) markdown_->hide();
    }
}

void VeskaThinkingSection::startPulse() {
    if (tick_ != 0) return;
    pulseStart_ = g_get_monotonic_time();
    tick_ = gtk_widget_add_tick_callback(
        GTK_WIDGET(label_.gobj()),
        [](GtkWidget* w, GdkFrameClock*, gpointer self) -> gboolean {
            auto* section = static_cast<VeskaThinkingSection*>(self);
            if (platform::reducedMotionFor(*section)) {
                gtk_widget_set_opacity(w, 1.0);
                return G_SOURCE_CONTINUE;
            }
            const double ms = double(g_get_monotonic_time() - section->pulseStart_) / 1000.0;
            const double phase = std::fmod(ms, 2400.0) / 1200.0;  // 0..2
            const double t = phase <= 1 ? phase : 2 - phase;
            gtk_widget_set_opacity(w, 0.45 + 0.55 * t);
            return G_SOURCE_CONTINUE;
        },
        this, nullptr);
}

void VeskaThinkingSection::stopPulse() {
    if (tick_ == 0) return;
    if (GTK_IS_WIDGET(label_.gobj())) gtk_widget_remove_tick_callback(GTK_WIDGET(label_.gobj()), tick_);
    tick_ = 0;
    label_.set_opacity(1.0);
}

}  // namespace quorvane
