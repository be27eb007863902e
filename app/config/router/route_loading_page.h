#pragma once
// A routed page that loads what it shows first: a title bar over a body
// that is a spinner, then the page built from the record, or an error with
// a retry. The route tables whose pages load a record use it.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <glibmm/markup.h>

#include <exception>
#include <functional>
#include <string>

#include "app/widgets/quorvane/m_states.h"
#include "platform/async/future.h"
#include "platform/ui/discard_child.h"
#include "platform/async/lifetime.h"

namespace quorvane {

// A page with a title bar over a body that changes.
class TitledPage : public Gtk::Box {
public:
    explicit TitledPage(const std::string& title) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
        set_hexpand(true);
        set_vexpand(true);
        auto* bar = Gtk::make_managed<Gtk::Label>();
        bar_ = bar;
        bar->set_name("route-app-bar-title");
        bar->set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>");
        bar->set_xalign(0);
        bar->set_margin_start(16);
        bar->set_margin_top(12);
        bar->set_margin_bottom(12);
        pack_start(*bar, Gtk::PACK_SHRINK);
        show_all_children();
    }
    void setBody(Gtk::Widget* body) {
        if (body_) platform::discardChild(*this, *body_);
        body_ = body;
        pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
        body_->show();
    }
    void showProgress() {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("route-progress");
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        setBody(spinner);
    }

protected:
    Gtk::Label* bar_ = nullptr;
    Gtk::Widget* body_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// Loads a record, then builds the page from it; a failure shows an error
// with a retry, and the last error stays while the retry runs. A built page
// with a title bar of its own (`builtHasItsBar`) takes the route's place.
template <class T>
class LoadingRoutePage : public TitledPage {
public:
    using Loader = std::function<platform::Future<T>()>;
    using Builder = std::function<Gtk::Widget*(const T&)>;
    // A failure panel of the page's own, given the error and the retry.
    using ErrorWidget = std::function<Gtk::Widget*(std::exception_ptr, std::function<void()> retry)>;
    LoadingRoutePage(const std::string& title, Loader load, Builder build,
                     std::function<MErrorState::Params(std::exception_ptr)> errorView, bool builtHasItsBar = false)
        : TitledPage(title),
          load_(std::move(load)),
          build_(std::move(build)),
          errorView_(std::move(errorView)),
          builtHasItsBar_(builtHasItsBar) {
        showProgress();
        start();
    }
    LoadingRoutePage(const std::string& title, Loader load, Builder build, ErrorWidget errorWidget,
                     bool builtHasItsBar = false)
        : TitledPage(title),
          load_(std::move(load)),
          build_(std::move(build)),
          errorWidget_(std::move(errorWidget)),
          builtHasItsBar_(builtHasItsBar) {
        showProgress();
        start();
    }
    void retry() { start(); }

private:
    void start() {
        platform::Future<T> f = load_();
        f.onResult([this, alive = lifetime_.token(), run = ++runs_](const T* value, std::exception_ptr error) {
            if (!alive || run != runs_) return;
            if (value) {
                setBody(build_(*value));
                if (bar_) bar_->set_visible(!builtHasItsBar_);
                return;
            }
            if (bar_) bar_->show();
            if (errorWidget_) {
                setBody(errorWidget_(error, [this] { retry(); }));
                return;
            }
            MErrorState::Params p = errorView_(error);
            p.error = error;
            p.onRetry = [this] { retry(); };
            setBody(Gtk::make_managed<MErrorState>(p));
        });
    }
    Loader load_;
    Builder build_;
    std::function<MErrorState::Params(std::exception_ptr)> errorView_;
    ErrorWidget errorWidget_;
    bool builtHasItsBar_ = false;
    int runs_ = 0;
};

}  // namespace quorvane
