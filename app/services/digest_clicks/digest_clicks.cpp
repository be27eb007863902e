#include "app/services/digest_clicks/digest_clicks.h"

#include <algorithm>
#include <iterator>

#include "app/utils/uuid_text.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/router/uri.h"

namespace quorvane {

std::optional<DigestClick> digestClickFromUri(const platform::Uri& uri) {
    auto dg = uri.queryParameter("dg");
    auto s = uri.queryParameter("s");
    if (!dg || !s || !isUuidText(*dg)) return std::nullopt;
    static const char* const sections[] = {"cases_following", "cases_spaces", "ce",   "credentials",
                                           "jobs",            "messages",     "home", "push"};
    if (std::none_of(std::begin(sections), std::end(sections), [&](const char* x) { return *s == x; }))
        return std::nullopt;
    return DigestClick{platform::asciiLower(*dg), *s};
}

bool hasDigestParams(const platform::Uri& uri) { return uri.hasQueryKey("dg"); }

std::string stripDigestParams(const platform::Uri& uri) {
    platform::QueryPairs kept;
    for (auto& [k, v] : uri.queryPairs())
        if (k != "dg" && k != "s") kept.emplace_back(k, v);
    return uri.withQuery(kept).toString();
}

DigestClickReporter::DigestClickReporter(const platform::Clock& clock) : clock_(clock) {}

void DigestClickReporter::report(const DigestClick& click) {
    const platform::DateTime now = clock_.now();
    if (last_ && *last_ == click && now.difference(lastAt_) < kWindow) return;
    last_ = click;
    lastAt_ = now;
    if (!sender_) {
        queue_.push_back({click, member_ ? member_() : std::nullopt});
        return;
    }
    send(click);
}

void DigestClickReporter::send(const DigestClick& click) {
    auto sender = sender_;
    platform::bestEffort("digest click report", [&] {
        auto pending = (*sender)(click);
        pending.ignore();
    });
}

void DigestClickReporter::attach(std::shared_ptr<const DigestClickSender> sender, std::optional<std::string> member) {
    sender_ = std::move(sender);
    std::vector<Queued> waiting;
    waiting.swap(queue_);
    for (const Queued& q : waiting) {
        // Another member's click stays theirs.
        if (q.member && q.member != member) continue;
        send(q.click);
    }
}

void DigestClickReporter::detach(const std::shared_ptr<const DigestClickSender>& sender) {
    if (sender_ == sender) sender_.reset();
}

DigestClickReporter& digestClicks() {
    static DigestClickReporter reporter;
    return reporter;
}

}  // namespace quorvane
