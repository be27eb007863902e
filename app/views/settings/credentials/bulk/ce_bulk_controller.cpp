#include "app/views/settings/credentials/bulk/ce_bulk_controller.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>

#include "app/models/credential_vault/vault_dates.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/async/worker_pool.h"
#include "platform/base/ascii.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kSomethingWrong = "Something went wrong. Please try again.";

std::string trimmed(const std::string& text) { return platform::asciiTrim(text); }

Json textOrNull(const std::string& text) {
    const std::string t = trimmed(text);
    return t.empty() ? Json(nullptr) : Json(t);
}

Json optionalOrNull(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// "yyyy-MM-dd" and a real day.
bool isVaultDay(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (text[i] < '0' || text[i] > '9') return false;
    return platform::CivilDate::parse(text).has_value();
}

std::string firstNonEmpty(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a && !a->empty()) return *a;
    if (b && !b->empty()) return *b;
    return "";
}

std::optional<std::string> eitherOf(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a && !a->empty()) return a;
    if (b && !b->empty()) return b;
    return std::nullopt;
}

platform::WorkerPool& hashingPool() {
    static platform::WorkerPool* pool = new platform::WorkerPool(2);
    return *pool;
}

std::string failureText(const std::exception_ptr& error) {
    const auto* vault = platform::errorAs<CredentialVaultException>(error);
    return vault ? vault->message : std::string(kSomethingWrong);
}

}  // namespace

std::optional<double> CeBulkItem::hours() const {
    const std::string text = trimmed(hoursText);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool CeBulkItem::missingHours() const {
    const auto h = hours();
    return !h || *h <= 0;
}

bool CeBulkItem::futureDated(const platform::CivilDate& today) const {
    return completedOn && *completedOn > formatVaultDate(today);
}

bool CeBulkItem::missingRequired(const platform::CivilDate& today) const {
    return trimmed(title).empty() || !completedOn || futureDated(today) || missingHours() || !category;
}

bool CeBulkItem::needsLook(const platform::CivilDate& today) const {
    return status == CeBulkStatus::ready &&
           (missingRequired(today) || (!edited && confidence.value_or(0) < CeBulkController::kHighConfidence));
}

std::optional<std::string> CeBulkItem::lookReason(const platform::CivilDate& today) const {
    if (!needsLook(today)) return std::nullopt;
    if (!completedOn) return std::string("Date missing");
    if (futureDated(today)) return std::string("Date is in the future");
    if (missingHours()) return std::string("Hours missing");
    if (trimmed(title).empty() || !category) return std::string("Details missing");
    return std::string("Low confidence");
}

Json CeBulkItem::body() const {
    Json out = Json::object();
    out["title"] = trimmed(title);
    out["completed_on"] = optionalOrNull(completedOn);
    out["hours"] = hours().value_or(0);
    out["category"] = optionalOrNull(category);
    out["provider"] = textOrNull(provider);
    out["sponsor"] = textOrNull(sponsor);
    out["instructor"] = textOrNull(instructor);
    out["format"] = optionalOrNull(format);
    const std::optional<std::string> document = documentId ? documentId : entry ? entry->documentId : std::nullopt;
    out["document_id"] = optionalOrNull(document);
    return out;
}

std::string dupKeyFor(const std::string& title, const std::optional<std::string>& completedOn,
                      std::optional<double> hours) {
    std::string key;
    bool space = false;
    for (char c : trimmed(title)) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = true;
            continue;
        }
        if (space) key += ' ';
        space = false;
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    char number[64];
    const auto written = std::to_chars(number, number + sizeof number, hours.value_or(0));
    std::string hoursText(number, written.ptr);
    if (hoursText.find_first_of(".en") == std::string::npos) hoursText += ".0";
    else if (const auto e = hoursText.find('e'); e != std::string::npos && hoursText.find('.') == std::string::npos)
        hoursText.insert(e, ".0");
    return key + "|" + completedOn.value_or("") + "|" + hoursText;
}

CeBulkGrouping groupCeBulkByYear(const std::vector<CeBulkItemPtr>& items) {
    CeBulkGrouping out;
    std::map<int, CeBulkYearGroup, std::greater<>> years;
    std::optional<CeBulkYearGroup> undated;
    for (const auto& item : items) {
        if (item->status != CeBulkStatus::ready) {
            out.pending.push_back(item);
            continue;
        }
        std::optional<int> year;
        if (item->completedOn) {
            const std::string& d = *item->completedOn;
            int value = 0;
            const auto dash = d.find('-');
            const auto [end, error] = std::from_chars(d.data(), d.data() + (dash == std::string::npos ? d.size() : dash), value);
            if (error == std::errc()) year = value;
        }
        CeBulkYearGroup& group = year ? years[*year] : (undated ? *undated : undated.emplace());
        group.year = year;
        group.items.push_back(item);
        group.hours += item->hours().value_or(0);
    }
    auto newestFirst = [](CeBulkYearGroup& g) {
        std::stable_sort(g.items.begin(), g.items.end(), [](const CeBulkItemPtr& a, const CeBulkItemPtr& b) {
            return a->completedOn.value_or("") > b->completedOn.value_or("");
        });
    };
    if (undated) {
        newestFirst(*undated);
        out.groups.push_back(std::move(*undated));
    }
    for (auto& [year, group] : years) {
        newestFirst(group);
        out.groups.push_back(std::move(group));
    }
    return out;
}

std::string ceSha256Hex(const std::vector<std::uint8_t>& bytes) {
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, bytes.data(), bytes.size());
    std::string out(hex);
    g_free(hex);
    return out;
}

platform::Future<std::string> ceSha256OnWorker(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
    return hashingPool().run([bytes] { return bytes ? ceSha256Hex(*bytes) : std::string(); });
}

CeBulkVault CeBulkVault::over(std::shared_ptr<CredentialVaultApi> api) {
    // Bound to the member signed in now: after their session ends nothing
    // more goes out, so no reading or save of theirs runs under the next
    // member's token.
    const std::function<bool()> ended = api->sessionEndedCheck();
    auto guarded = [ended]<class T>(auto call) -> platform::Future<T> {
        if (ended()) return platform::Future<T>::failed(std::make_exception_ptr(platform::CancelledError("session ended")));
        return call();
    };
    CeBulkVault v;
    v.upload = [api, guarded](const std::string& type, std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                              const std::string& title) {
        return guarded.template operator()<VaultDocument>(
            [&] { return CredentialVaultApi::uploadDocument(api, type, std::move(bytes), title); });
    };
    v.extract = [api, guarded](const std::string& id) {
        return guarded.template operator()<CeExtractResult>([&] { return api->extractCeEntry(id); });
    };
    v.ledger = [api, guarded] { return guarded.template operator()<CeLedger>([&] { return api->listCeEntries(); }); };
    v.update = [api, guarded](const std::string& id, Json body) {
        return guarded.template operator()<CeEntry>([&] { return api->updateCeEntry(id, std::move(body)); });
    };
    v.confirm = [api, guarded](const std::string& id) {
        return guarded.template operator()<CeEntry>([&] { return api->confirmCeEntry(id); });
    };
    v.remove = [api, guarded](const std::string& id) {
        return guarded.template operator()<void>([&] { return api->deleteCeEntry(id); });
    };
    v.hash = ceSha256OnWorker;
    return v;
}

std::shared_ptr<CeBulkController> CeBulkController::create(CeBulkVault vault, std::string source, Track track,
                                                           std::function<platform::CivilDate()> today) {
    return std::shared_ptr<CeBulkController>(
        new CeBulkController(std::move(vault), std::move(source), std::move(track), std::move(today)));
}

CeBulkController::CeBulkController(CeBulkVault vault, std::string source, Track track,
                                   std::function<platform::CivilDate()> today)
    : vault_(std::move(vault)), source_(std::move(source)), track_(std::move(track)), today_(std::move(today)) {}

platform::CivilDate CeBulkController::today() const {
    return today_ ? today_() : platform::Clock::system().now().toLocal().date();
}

bool CeBulkController::holds(const CeBulkItemPtr& item) const {
    return std::find(items_.begin(), items_.end(), item) != items_.end();
}

int CeBulkController::addListener(std::function<void()> listener) {
    const int id = nextListener_++;
    listeners_[id] = std::move(listener);
    return id;
}

void CeBulkController::removeListener(int id) { listeners_.erase(id); }

void CeBulkController::notify() {
    if (disposed_) return;
    recomputeFlags();
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        if (listener) listener();
}

bool CeBulkController::highConfidence(const CeBulkItem& item) const {
    return item.confidence.value_or(0) >= kHighConfidence;
}

void CeBulkController::recomputeFlags() {
    const platform::CivilDate day = today();
    std::set<std::string> hashes;
    std::set<std::string> keys;
    for (const auto& item : items_) {
        // An item not hashed yet repeats nothing.
        const bool repeat = !item->sha256.empty() && !hashes.insert(item->sha256).second;
        if (item->status != CeBulkStatus::ready) {
            item->duplicate = repeat;
            continue;
        }
        bool duplicate = repeat;
        if (!repeat) {
            const std::string key = dupKeyFor(item->title, item->completedOn, item->hours());
            duplicate = !keys.insert(key).second || ledgerKeys_.count(key) > 0;
        }
        item->duplicate = duplicate;
        if (!item->checkedByUser && item->save == CeBulkSave::none)
            item->checked = !item->missingRequired(day) && (item->edited || highConfidence(*item)) && !duplicate;
    }
}

std::size_t CeBulkController::addFiles(std::vector<CeCaptureFile> files, const std::string& method) {
    if (disposed_) return 0;
    const std::size_t room = items_.size() >= kMaxItems ? 0 : kMaxItems - items_.size();
    if (files.size() > room) files.resize(room);
    for (auto& file : files) {
        auto item = std::make_shared<CeBulkItem>();
        item->id = nextId_++;
        item->method = method;
        item->file = std::move(file);
        items_.push_back(item);
        if (item->file.bytes && vault_.hash) {
            std::weak_ptr<CeBulkController> weak = weak_from_this();
            auto hashing = vault_.hash(item->file.bytes);
            hashing.onResult([weak, item](const std::string* hex, std::exception_ptr) {
                auto self = weak.lock();
                if (!self || !hex) return;
                item->sha256 = *hex;
                self->notify();
            });
        }
        enqueueRead(item);
    }
    notify();
    return files.size();
}

void CeBulkController::enqueueRead(const CeBulkItemPtr& item) {
    item->status = CeBulkStatus::queued;
    item->error.reset();
    std::weak_ptr<CeBulkController> weak = weak_from_this();
    auto queued = queue_.add<void>([weak, item]() -> platform::Future<void> {
        auto self = weak.lock();
        if (!self) return platform::makeReadyFuture();
        return self->read(item);
    });
    queued.ignore();
}

void CeBulkController::retry(const CeBulkItemPtr& item) {
    if (disposed_ || !holds(item) || item->status != CeBulkStatus::failed) return;
    enqueueRead(item);
    notify();
}

void CeBulkController::deleteDraft(const std::string& entryId) {
    if (entryId.empty() || !vault_.remove) return;
    auto removing = vault_.remove(entryId);
    removing.ignore();
}

platform::Future<void> CeBulkController::read(CeBulkItemPtr item) {
    auto self = shared_from_this();
    if (disposed_ || !holds(item)) co_return;
    item->status = CeBulkStatus::reading;
    notify();
    std::exception_ptr failure;
    try {
        if (item->file.sizeBytes > kMaxBytes) throw CredentialVaultException(0, std::nullopt, std::string(kTooLarge));
        if (!item->documentId) {
            if (!item->file.bytes) throw std::runtime_error("no bytes");
            auto uploading = vault_.upload(item->file.contentType, item->file.bytes, kDocumentTitle);
            const VaultDocument document = co_await std::move(uploading);
            item->documentId = document.id;
            // Stored: a retry reads it again without the bytes.
            item->file.bytes.reset();
        }
        auto reading = vault_.extract(*item->documentId);
        const CeExtractResult result = co_await std::move(reading);
        // Nobody reviews this draft any more: it would stay in the ledger.
        if (disposed_ || !holds(item)) {
            deleteDraft(result.entry.id);
            co_return;
        }
        fill(*item, result);
        if (track_)
            track_("certificate_extracted",
                   Json{{"source", source_}, {"confidence_band", highConfidence(*item) ? "high" : "low"}});
        if (!ledgerLoaded_) {
            auto loading = loadLedgerKeys();
            co_await std::move(loading);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !disposed_ && holds(item)) {
        item->status = CeBulkStatus::failed;
        item->error = failureText(failure);
    }
    notify();
}

platform::Future<void> CeBulkController::loadLedgerKeys() {
    auto self = shared_from_this();
    ledgerLoaded_ = true;
    if (!vault_.ledger) co_return;
    try {
        auto loading = vault_.ledger();
        const CeLedger ledger = co_await std::move(loading);
        for (const CeEntry& e : ledger.entries)
            if (e.confirmed) ledgerKeys_.insert(dupKeyFor(e.title, e.completedOn, e.hours));
    } catch (...) {
        // Only weakens the duplicate check; never shown.
        platform::noteIgnoredFailure("the CE ledger for duplicates", std::current_exception());
    }
}

void CeBulkController::fill(CeBulkItem& item, const CeExtractResult& result) const {
    const CeEntry& e = result.entry;
    const CeExtraction& x = result.extraction;
    item.entry = e;
    item.confidence = x.confidence;
    item.title = !e.title.empty() ? e.title : x.title.value_or("");
    item.provider = firstNonEmpty(e.provider, x.provider);
    item.sponsor = firstNonEmpty(e.sponsor, x.sponsor);
    item.instructor = firstNonEmpty(e.instructor, x.instructor);
    const std::string date = trimmed(x.completedOn.value_or(""));
    item.completedOn = isVaultDay(date) ? std::optional<std::string>(date) : std::nullopt;
    item.category = eitherOf(e.category, x.category);
    item.format = eitherOf(e.format, x.format);
    item.hoursText = x.hours && *x.hours > 0 ? formatHours(*x.hours) : "";
    item.status = CeBulkStatus::ready;
}

void CeBulkController::remove(const CeBulkItemPtr& item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    items_.erase(it);
    if (item->entry && item->save != CeBulkSave::saved) deleteDraft(item->entry->id);
    notify();
}

void CeBulkController::setChecked(const CeBulkItemPtr& item, bool checked) {
    if (disposed_ || !holds(item)) return;
    item->checked = checked;
    item->checkedByUser = true;
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        if (listener) listener();
}

void CeBulkController::edit(const CeBulkItemPtr& item, Edit values) {
    if (disposed_ || !holds(item)) return;
    item->edited = true;
    item->checkedByUser = false;
    if (values.title) item->title = *values.title;
    if (values.provider) item->provider = *values.provider;
    if (values.hoursText) item->hoursText = *values.hoursText;
    if (values.completedOn) item->completedOn = values.completedOn->empty() ? std::nullopt : values.completedOn;
    if (values.category) item->category = values.category->empty() ? std::nullopt : values.category;
    notify();
}

platform::Future<void> CeBulkController::saveOne(CeBulkItemPtr item, std::shared_ptr<int> count) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        const std::string id = item->entry ? item->entry->id : std::string();
        auto updating = vault_.update(id, item->body());
        co_await std::move(updating);
        auto confirming = vault_.confirm(id);
        co_await std::move(confirming);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        item->save = CeBulkSave::failed;
        item->saveError = failureText(failure);
    } else {
        item->save = CeBulkSave::saved;
        item->checked = false;
        ++*count;
        if (track_) track_("certificate_added", Json{{"source", source_}, {"method", item->method}});
    }
    notify();
}

platform::Future<int> CeBulkController::saveAll() {
    auto self = shared_from_this();
    const std::vector<CeBulkItemPtr> list = toSave();
    for (const auto& item : list) {
        item->save = CeBulkSave::saving;
        item->saveError.reset();
    }
    notify();
    auto count = std::make_shared<int>(0);
    std::vector<platform::Future<void>> saves;
    for (const auto& item : list)
        saves.push_back(queue_.add<void>([self, item, count] { return self->saveOne(item, count); }));
    for (auto& save : saves) {
        co_await std::move(save);
    }
    savedCount_ += *count;
    co_return *count;
}

void CeBulkController::discardUnsaved() {
    if (disposed_) return;
    for (const auto& item : items_)
        if (item->entry && (item->save == CeBulkSave::none || item->save == CeBulkSave::failed))
            deleteDraft(item->entry->id);
}

void CeBulkController::dispose() {
    disposed_ = true;
    listeners_.clear();
}

int CeBulkController::readingCount() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const CeBulkItemPtr& i) {
        return i->status == CeBulkStatus::queued || i->status == CeBulkStatus::reading;
    }));
}

int CeBulkController::doneCount() const { return static_cast<int>(items_.size()) - readingCount(); }

int CeBulkController::failedCount() const {
    return static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [](const CeBulkItemPtr& i) { return i->status == CeBulkStatus::failed; }));
}

std::vector<CeBulkItemPtr> CeBulkController::readyRows() const {
    const platform::CivilDate day = today();
    std::vector<CeBulkItemPtr> out;
    for (const auto& i : items_)
        if (i->status == CeBulkStatus::ready && i->save != CeBulkSave::saved && !i->duplicate &&
            !i->missingRequired(day) && (i->edited || highConfidence(*i)))
            out.push_back(i);
    return out;
}

std::vector<CeBulkItemPtr> CeBulkController::needsLookRows() const {
    const platform::CivilDate day = today();
    std::vector<CeBulkItemPtr> out;
    for (const auto& i : items_)
        if (i->status == CeBulkStatus::ready && i->needsLook(day) && i->save != CeBulkSave::saved && !i->duplicate)
            out.push_back(i);
    return out;
}

std::vector<CeBulkItemPtr> CeBulkController::duplicateRows() const {
    std::vector<CeBulkItemPtr> out;
    for (const auto& i : items_)
        if (i->status == CeBulkStatus::ready && i->save != CeBulkSave::saved && i->duplicate) out.push_back(i);
    return out;
}

std::vector<CeBulkItemPtr> CeBulkController::toSave() const {
    const platform::CivilDate day = today();
    std::vector<CeBulkItemPtr> out;
    for (const auto& i : items_)
        if (i->checked && i->status == CeBulkStatus::ready && !i->missingRequired(day) && i->save != CeBulkSave::saved)
            out.push_back(i);
    return out;
}

bool CeBulkController::allSaved() const {
    return !items_.empty() &&
           std::all_of(items_.begin(), items_.end(), [](const CeBulkItemPtr& i) { return i->save == CeBulkSave::saved; });
}

}  // namespace quorvane
