#include "app/views/drop/drop_review_controller.h"

#include <cmath>
#include <cstdlib>

#include "app/utils/unicode_text.h"
#include "platform/time/civil_date.h"
#include "platform/time/date_format.h"
#include "platform/time/date_time.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// The number a typed text reads as: a whole number stays whole.
std::optional<Json> dropNumberOf(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    const long long whole = std::strtoll(begin, &end, 10);
    if (end == begin + text.size()) return Json(static_cast<std::int64_t>(whole));
    const double real = std::strtod(begin, &end);
    if (end != begin + text.size() || !std::isfinite(real)) return std::nullopt;
    return Json(real);
}

// Numbers compare by value, so 2 and 2.0 are the same.
bool dropSameValue(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    return a == b;
}

std::string dropValueText(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

}  // namespace

DropReviewController::DropReviewController(std::shared_ptr<DropApi> api, std::optional<std::string> batch)
    : api_(std::move(api)), batch_(std::move(batch)) {}

std::uint64_t DropReviewController::addListener(std::function<void()> listener) {
    const std::uint64_t id = nextListener_++;
    listeners_[id] = std::move(listener);
    return id;
}

void DropReviewController::removeListener(std::uint64_t id) { listeners_.erase(id); }

void DropReviewController::dispose() {
    disposed_ = true;
    listeners_.clear();
}

void DropReviewController::notify() {
    if (disposed_) return;
    // A listener may remove itself while it runs.
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners)
        if (listeners_.count(id)) listener();
}

DropCardState DropReviewController::stateOf(const DropItem& item) const {
    auto it = cards_.find(item.id);
    return it == cards_.end() ? DropCardState::open : it->second;
}

bool DropReviewController::hasEdits(const DropItem& item) const {
    auto it = edits_.find(item.id);
    return it != edits_.end() && !it->second.empty();
}

bool DropReviewController::isReady(const DropItem& item) const {
    return stateOf(item) == DropCardState::open && item.status == DropItemStatus::proposed &&
           item.band == DropBand::ready && !hasEdits(item);
}

std::vector<DropItem> DropReviewController::openItems() const {
    std::vector<DropItem> out;
    for (const DropItem& item : items_) {
        const DropCardState s = stateOf(item);
        if (s != DropCardState::filed && s != DropCardState::discarded) out.push_back(item);
    }
    return out;
}

std::vector<DropItem> DropReviewController::readyRows() const {
    std::vector<DropItem> out;
    for (const DropItem& item : openItems())
        if (isReady(item)) out.push_back(item);
    return out;
}

std::vector<DropItem> DropReviewController::lookRows() const {
    std::vector<DropItem> out;
    for (const DropItem& item : openItems())
        if (!isReady(item)) out.push_back(item);
    return out;
}

std::string DropReviewController::summaryText() const {
    std::vector<std::string> parts;
    if (!filedIds_.empty()) parts.push_back(std::to_string(filedIds_.size()) + " filed");
    if (const auto ready = readyRows().size()) parts.push_back(std::to_string(ready) + " ready");
    if (const auto look = lookRows().size())
        parts.push_back(std::to_string(look) + (look == 1 ? " needs" : " need") + " a look");
    if (parts.empty()) return "Nothing to review.";
    return text::join(parts, " \u00B7 ");
}

platform::Future<void> DropReviewController::start() {
    auto self = shared_from_this();
    load_ = DropLoad::loading;
    notify();
    std::optional<DropException> failure;
    std::vector<DropItem> loaded;
    try {
        auto asking = api_->inbox();
        loaded = co_await std::move(asking);
    } catch (const DropException& e) {
        failure = e;
    }
    if (failure) {
        load_ = DropLoad::failed;
        error_ = failure->status == 404 ? std::string("Not available.") : failure->message;
    } else {
        items_.clear();
        for (DropItem& item : loaded) {
            if (item.status != DropItemStatus::proposed) continue;
            if (batch_ && item.batchId != *batch_) continue;
            items_.push_back(std::move(item));
        }
        load_ = DropLoad::loaded;
        error_.reset();
    }
    notify();
}

platform::Future<std::optional<std::string>> DropReviewController::confirm(DropItem item) {
    auto self = shared_from_this();
    if (stateOf(item) != DropCardState::open) co_return std::nullopt;
    setState(item.id, DropCardState::busy);
    notify();
    std::optional<Json> edits;
    if (hasEdits(item)) edits = edits_.at(item.id);
    std::optional<DropException> failure;
    try {
        auto confirming = api_->confirm(item.id, std::move(edits));
        co_await std::move(confirming);
    } catch (const DropException& e) {
        failure = e;
    }
    if (failure) {
        setState(item.id, DropCardState::open);
        notify();
        co_return failure->status == 409 ? std::string("Already filed. Pull to refresh.") : failure->message;
    }
    setState(item.id, DropCardState::filed);
    filedIds_.push_back(item.id);
    notify();
    co_return std::nullopt;
}

platform::Future<std::optional<std::string>> DropReviewController::discard(DropItem item) {
    auto self = shared_from_this();
    if (stateOf(item) != DropCardState::open) co_return std::nullopt;
    setState(item.id, DropCardState::busy);
    notify();
    std::optional<DropException> failure;
    try {
        auto dismissing = api_->dismiss(item.id);
        co_await std::move(dismissing);
    } catch (const DropException& e) {
        failure = e;
    }
    setState(item.id, failure ? DropCardState::open : DropCardState::discarded);
    notify();
    if (failure) co_return failure->message;
    co_return std::nullopt;
}

platform::Future<std::optional<std::string>> DropReviewController::retype(DropItem item, DropItemType type) {
    auto self = shared_from_this();
    if (stateOf(item) != DropCardState::open) co_return std::nullopt;
    setState(item.id, DropCardState::busy);
    notify();
    std::optional<DropException> failure;
    std::optional<DropItem> changed;
    try {
        auto retyping = api_->retype(item.id, type);
        changed = co_await std::move(retyping);
    } catch (const DropException& e) {
        failure = e;
    }
    setState(item.id, DropCardState::open);
    if (failure) {
        notify();
        co_return failure->status == 404 ? std::string("Changing the type isn't available yet. Discard it instead.")
                                         : failure->message;
    }
    for (DropItem& held : items_)
        if (held.id == item.id) {
            held = *changed;
            break;
        }
    edits_.erase(item.id);
    notify();
    co_return std::nullopt;
}

platform::Future<DropCountResult> DropReviewController::confirmReady() {
    auto self = shared_from_this();
    const std::vector<DropItem> ready = readyRows();
    if (ready.empty()) co_return DropCountResult{0, std::nullopt};
    // Groups by batch in order of first appearance; items without a batch
    // are filed one by one, there being no batch to send them as.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    std::vector<std::string> loose;
    for (const DropItem& item : ready) {
        setState(item.id, DropCardState::busy);
        if (item.batchId.empty()) {
            loose.push_back(item.id);
            continue;
        }
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == item.batchId; });
        if (it == groups.end()) groups.push_back({item.batchId, {item.id}});
        else it->second.push_back(item.id);
    }
    notify();
    int filed = 0;
    int failed = 0;
    auto fileOne = [&](const std::string& id, bool counts) {
        setState(id, DropCardState::filed);
        if (!counts) return;
        filedIds_.push_back(id);
        ++filed;
    };
    for (const auto& [batch, ids] : groups) {
        std::optional<std::vector<DropBatchConfirmEntry>> entries;
        bool refused = false;
        try {
            auto confirming = api_->confirmBatch(batch, ids);
            entries = co_await std::move(confirming);
        } catch (const DropException&) {
            refused = true;
        }
        if (refused || !entries) {
            for (const auto& id : ids) setState(id, DropCardState::open);
            failed += static_cast<int>(ids.size());
            continue;
        }
        std::map<std::string, DropBatchOutcome> outcomes;
        for (const auto& e : *entries)
            if (e.itemId) outcomes.emplace(*e.itemId, e.result);
        for (const auto& id : ids) {
            auto it = outcomes.find(id);
            const auto outcome = it == outcomes.end() ? DropBatchOutcome::failed : it->second;
            if (outcome == DropBatchOutcome::confirmed) {
                fileOne(id, true);
            } else if (outcome == DropBatchOutcome::alreadyDecided) {
                fileOne(id, false);
            } else {
                setState(id, DropCardState::open);
                ++failed;
            }
        }
    }
    for (const auto& id : loose) {
        std::optional<int> failure;
        try {
            auto confirming = api_->confirm(id, std::nullopt);
            co_await std::move(confirming);
        } catch (const DropException& e) {
            failure = e.status;
        }
        if (!failure) {
            fileOne(id, true);
        } else if (*failure == 409) {
            // Decided elsewhere meanwhile, as a batch's already_decided.
            fileOne(id, false);
        } else {
            setState(id, DropCardState::open);
            ++failed;
        }
    }
    notify();
    if (failed > 0) co_return DropCountResult{filed, std::to_string(failed) + " did not file. Try again."};
    co_return DropCountResult{filed, std::nullopt};
}

platform::Future<DropCountResult> DropReviewController::undo(std::vector<std::string> ids) {
    auto self = shared_from_this();
    int undone = 0;
    std::optional<std::string> text;
    for (const auto& id : ids) {
        std::optional<DropException> failure;
        try {
            auto undoing = api_->undo(id);
            co_await std::move(undoing);
        } catch (const DropException& e) {
            failure = e;
        }
        if (failure) {
            if (!text) text = failure->status == 409 ? std::string("Edited since; open it instead.") : failure->message;
            continue;
        }
        cards_.erase(id);
        if (auto it = std::find(filedIds_.begin(), filedIds_.end(), id); it != filedIds_.end()) filedIds_.erase(it);
        items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const DropItem& i) { return i.id == id; }),
                     items_.end());
        ++undone;
    }
    notify();
    co_return DropCountResult{undone, text};
}

void DropReviewController::setField(const DropItem& item, const DropField& field, const std::string& typed) {
    const std::string trimmed = text::trim(typed);
    Json value;
    if (field.kind == DropFieldKind::number) {
        auto number = dropNumberOf(trimmed);
        if (!number) return;
        value = *number;
    } else {
        value = trimmed;
    }
    const Json* proposed = nullptr;
    if (auto it = item.proposed.find(field.key); it != item.proposed.end() && !it->is_null()) proposed = &*it;
    const bool unchanged =
        proposed ? dropSameValue(*proposed, value) : (value.is_string() && value.get<std::string>().empty());
    Json& edits = edits_[item.id];
    if (!edits.is_object()) edits = Json::object();
    if (unchanged) edits.erase(field.key);
    else edits[field.key] = value;
    notify();
}

std::optional<Json> DropReviewController::valueOf(const DropItem& item, const std::string& key) const {
    if (auto e = edits_.find(item.id); e != edits_.end())
        if (auto it = e->second.find(key); it != e->second.end()) return *it;
    if (auto it = item.proposed.find(key); it != item.proposed.end() && !it->is_null()) return *it;
    return std::nullopt;
}

std::vector<DropField> dropFieldsFor(const DropItem& item) {
    if (item.type == DropItemType::ceCertificate)
        return {{"title", "Course", true, true, DropFieldKind::text},
                {"provider", "Provider", false, true, DropFieldKind::text},
                {"completed_on", "Completed on", true, true, DropFieldKind::date},
                {"hours", "Hours", true, true, DropFieldKind::number},
                {"category", "Category", false, false, DropFieldKind::text}};
    std::vector<DropField> out;
    for (auto it = item.proposed.begin(); it != item.proposed.end() && out.size() < 6; ++it) {
        if (it.key() == "warnings" || !(it->is_string() || it->is_number())) continue;
        out.push_back({it.key(), dropHumanize(it.key()), false, false, DropFieldKind::text});
    }
    return out;
}

std::string dropHumanize(std::string_view textIn) {
    std::string s(textIn);
    for (char& c : s)
        if (c == '_') c = ' ';
    s = text::trim(s);
    if (s.empty()) return s;
    return text::upperFirst(s);
}

std::string dropDestinationLine(const DropItem& item) {
    switch (item.type) {
        case DropItemType::ceCertificate: {
            std::string line = "CE certificate \u2192 Credentials & CE";
            auto it = item.proposed.find("completed_on");
            if (it != item.proposed.end() && !it->is_null()) {
                const std::string completed = dropValueText(*it);
                if (completed.size() >= 4) line += ", " + completed.substr(0, 4);
            }
            return line;
        }
        case DropItemType::ceTranscript: return "CE transcript \u2192 Credentials & CE";
        case DropItemType::credential:
            return dropHumanize(item.credentialKind.value_or("credential")) + " \u2192 Credentials";
        case DropItemType::cv: return "CV \u2192 Profile";
        case DropItemType::jobPosting: return "Job posting \u2192 Jobs (draft)";
        case DropItemType::practiceInfo: return "Practice info \u2192 Practice";
        case DropItemType::practiceCompliance: return "Practice compliance \u2192 Practice";
        case DropItemType::question: return "Question \u2192 Veska";
        case DropItemType::caseText: return "Case text \u2192 New case (private draft)";
        default: return "Not sure what this is";
    }
}

std::string dropDisplayValue(const DropField& field, const std::optional<Json>& value) {
    if (!value || value->is_null()) return "";
    if (value->is_string() && value->get<std::string>().empty()) return "";
    if (field.kind == DropFieldKind::date) {
        const std::string t = dropValueText(*value);
        if (auto moment = platform::DateTime::parse(t)) {
            // A date alone is a calendar day: shown as that day wherever we are.
            if (auto day = platform::CivilDate::parse(t))
                return platform::formatDateSkeleton(platform::DateTime::local(day->year(), day->month(), day->day()),
                                                    "yMMMd");
            return platform::formatDateSkeleton(*moment, "yMMMd");
        }
        return t;
    }
    if (value->is_number()) {
        const double d = value->get<double>();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 1e15)
            return std::to_string(static_cast<long long>(d));
        return value->dump();
    }
    if (field.key == "category") return dropHumanize(dropValueText(*value));
    return dropValueText(*value);
}

}  // namespace quorvane
