#include "app/views/onboarding/pms_handoff_link.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "platform/base/ascii.h"
#include "platform/router/uri.h"
#include "platform/state/providers.h"
#include "platform/ui/markdown/markdown_links.h"

#ifndef QUORVANE_PMS_HANDOFF_URL
#define QUORVANE_PMS_HANDOFF_URL ""
#endif
#ifndef QUORVANE_PMS_HANDOFF_NAME
#define QUORVANE_PMS_HANDOFF_NAME ""
#endif

namespace quorvane {

namespace {

constexpr const char* kDefaultText = "Not listed? Set up your practice";

}  // namespace

const char* pmsHandoffReasonId(PmsHandoffReason reason) {
    switch (reason) {
        case PmsHandoffReason::role: return "role";
        case PmsHandoffReason::goal: return "goal";
        case PmsHandoffReason::card: return "card";
    }
    return "role";
}

std::optional<std::string> pmsHandoffUri(PmsHandoffReason reason, const std::string& configuredAddress) {
    const std::string text = platform::asciiTrim(configuredAddress);
    if (text.empty()) return std::nullopt;
    const platform::Uri uri = platform::Uri::parse(text);
    // https only, as for the same address from the remote flags.
    if (platform::asciiLower(uri.scheme()) != "https" || !uri.hasAuthority() || uri.authority().empty())
        return std::nullopt;
    // One value per key in the order first seen, the last value winning.
    platform::QueryPairs pairs;
    auto put = [&](const std::string& key, const std::string& value) {
        for (auto& [k, v] : pairs)
            if (k == key) {
                v = value;
                return;
            }
        pairs.emplace_back(key, value);
    };
    for (const auto& [k, v] : uri.queryPairs()) put(k, v);
    put("src", "quorvane");
    put("reason", pmsHandoffReasonId(reason));
    return uri.withQuery(pairs).toString();
}

std::optional<std::string> pmsHandoffName(const std::string& configuredName) {
    std::string name = platform::asciiTrim(configuredName);
    if (name.empty()) return std::nullopt;
    return name;
}

const platform::Provider<std::string> pmsHandoffUrlProvider(
    "pmsHandoffUrlProvider", [](platform::Ref) { return std::string(QUORVANE_PMS_HANDOFF_URL); },
    platform::Lifetime::kept);
const platform::Provider<std::string> pmsHandoffNameProvider(
    "pmsHandoffNameProvider", [](platform::Ref) { return std::string(QUORVANE_PMS_HANDOFF_NAME); },
    platform::Lifetime::kept);

const platform::Provider<std::function<void(PmsHandoffReason)>> pmsHandoffOpenProvider(
    "pmsHandoffOpenProvider",
    [](platform::Ref ref) {
        platform::ProviderContainer* c = &ref.container();
        return std::function<void(PmsHandoffReason)>([c](PmsHandoffReason reason) {
            auto link = pmsHandoffUri(reason, platform::read(*c, pmsHandoffUrlProvider));
            if (!link) return;
            auto opener = platform::read(*c, platform::linkOpenerProvider);
            if (opener.openInBrowser) opener.openInBrowser(*link);
        });
    },
    platform::Lifetime::kept);

PmsHandoffLink::PmsHandoffLink(platform::ProviderContainer& container, std::string label, PmsHandoffReason reason)
    : container_(container), label_(std::move(label)), reason_(reason) {
    button_ = Gtk::make_managed<Gtk::Button>();
    button_->set_relief(Gtk::RELIEF_NONE);
    button_->set_name("aboutYou.pmsHandoffLink");
    button_->set_halign(Gtk::ALIGN_START);
    button_->set_size_request(48, 48);
    button_->signal_clicked().connect([this] { platform::read(container_, pmsHandoffOpenProvider)(reason_); });
    add(*button_);
    addressSub_ = platform::listen(container_, pmsHandoffUrlProvider, [this](const auto*, const auto&) { refresh(); });
    nameSub_ = platform::listen(container_, pmsHandoffNameProvider, [this](const auto*, const auto&) { refresh(); });
    refresh();
}

PmsHandoffLink::~PmsHandoffLink() {
    addressSub_.close();
    nameSub_.close();
}

void PmsHandoffLink::refresh() {
    const bool linked = pmsHandoffUri(reason_, platform::read(container_, pmsHandoffUrlProvider)).has_value();
    const auto name = pmsHandoffName(platform::read(container_, pmsHandoffNameProvider));
    button_->set_label(name ? label_ + " in " + *name : std::string(kDefaultText));
    button_->set_visible(linked);
    set_visible(linked);
}

}  // namespace quorvane
