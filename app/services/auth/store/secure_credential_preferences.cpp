#include "app/services/auth/store/secure_credential_preferences.h"

#include <algorithm>
#include <typeinfo>

#include "app/config/root/logger.h"
#include "app/services/auth/store/credential_keys.h"
#include "platform/async/combinators.h"
#include "platform/sentry/stack_trace.h"

namespace quorvane {

using platform::Duration;
using platform::Future;
using platform::Preferences;
using platform::PreferenceValue;

struct SecureCredentialPreferences::State {
    std::shared_ptr<Preferences> plain;
    std::shared_ptr<TesselSecureKeyValueStore> secure;
    std::map<std::string, std::string> memory;
    bool available = true;
    std::set<std::string> pending;
    // The last keyring operation of each key. The next one waits for it, so
    // a removal can never be overtaken by an earlier write of the same key.
    std::map<std::string, Future<void>> tails;
};

using State = SecureCredentialPreferences::State;

namespace {

// Stores opened on the loop, for shutdown().
std::vector<std::weak_ptr<State>>& liveStates() {
    static auto* states = new std::vector<std::weak_ptr<State>>();
    return *states;
}

const char* const kLogTag = "[SecureCredentialPreferences] ";

std::string errorTypeName(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return platform::sentry::typeName(typeid(e));
    } catch (...) {
        return "unknown";
    }
}

template <class T>
Future<T> guardedCall(const std::function<Future<T>()>& call) {
    try {
        return call();
    } catch (...) {
        return Future<T>::failed(std::current_exception());
    }
}

Future<void> queued(const std::shared_ptr<State>& st, const std::string& key, std::function<Future<void>()> op) {
    auto it = st->tails.find(key);
    Future<void> run;
    if (it == st->tails.end() || it->second.isReady())
        run = guardedCall(op);
    else
        run = it->second.then([op] { return guardedCall(op); });
    st->tails[key] = run.catchError([](std::exception_ptr) {});
    return run;
}

// The pending list is stored sorted, and removed when empty.
void storePending(State& st) {
    if (st.pending.empty())
        st.plain->remove(kSecureCredentialsPendingDelete).ignore();
    else
        st.plain->setStringList(kSecureCredentialsPendingDelete, {st.pending.begin(), st.pending.end()}).ignore();
}

// True when `f` succeeded within `limit`.
Future<bool> succeedsWithin(Future<void> f, Duration limit) {
    return platform::timeout(f.then([] { return true; }), limit).catchError([](std::exception_ptr) { return false; });
}

void markPending(State& st, const std::string& key) {
    if (st.pending.insert(key).second) storePending(st);
}

Future<CredentialWrite> writeCredential(std::shared_ptr<State> st, const std::string& key, std::string value,
                                        std::optional<Duration> limit) {
    // Memory first: a read right after the call sees the new value.
    st->memory[key] = value;
    if (!st->available) return platform::makeReadyFuture(CredentialWrite::memoryOnly);
    // Set when the bound ran out: the member was told this value lasts only
    // as long as the process, so a late keyring write must not make it last.
    auto abandoned = std::make_shared<bool>(false);
    Future<void> written = queued(st, key, [st, key, value] { return st->secure->write(key, value); });
    Future<CredentialWrite> outcome = written
                                          .then([st, key, abandoned] {
                                              if (!*abandoned && st->pending.erase(key)) storePending(*st);
                                              return CredentialWrite::persisted;
                                          })
                                          .catchError([st](std::exception_ptr) {
                                              st->available = false;
                                              return CredentialWrite::memoryOnly;
                                          });
    if (!limit) return outcome;
    return platform::timeoutOr(outcome, *limit, [st, key, abandoned] {
        *abandoned = true;
        st->available = false;
        markPending(*st, key);
        return CredentialWrite::timedOut;
    });
}

Future<bool> removeCredential(std::shared_ptr<State> st, const std::string& key) {
    st->memory.erase(key);
    // On the pending list before the keyring is asked: a quit while it is
    // locked or stuck still leaves the record the next opening clears.
    markPending(*st, key);
    // Also while the keyring counts as unavailable: it may answer again.
    Future<void> removed = queued(st, key, [st, key] { return st->secure->remove(key); });
    return removed
        .then([st, key] {
            if (st->pending.erase(key)) storePending(*st);
            return true;
        })
        .catchError([st, key](std::exception_ptr) {
            st->available = false;
            return true;
        });
}

Future<bool> allTrue(std::vector<Future<bool>> writes) {
    return platform::allOf(std::move(writes)).then([](const std::vector<bool>& results) {
        return std::all_of(results.begin(), results.end(), [](bool ok) { return ok; });
    });
}

}  // namespace

const char* toString(CredentialWrite result) {
    switch (result) {
        case CredentialWrite::persisted: return "persisted";
        case CredentialWrite::memoryOnly: return "memoryOnly";
        case CredentialWrite::timedOut: return "timedOut";
        case CredentialWrite::refused: return "refused";
    }
    return "refused";
}

SecureCredentialPreferences::SecureCredentialPreferences(std::shared_ptr<State> state) : state_(std::move(state)) {}
SecureCredentialPreferences::~SecureCredentialPreferences() = default;

Future<std::shared_ptr<SecureCredentialPreferences>> SecureCredentialPreferences::open(
    std::shared_ptr<Preferences> plain, std::shared_ptr<TesselSecureKeyValueStore> secure, bool firstInstallCleanup) {
    auto st = std::make_shared<State>();
    st->plain = plain;
    st->secure = secure;

    // 1. A fresh install over an old keyring: its credentials are stale.
    if (firstInstallCleanup) {
        const bool marker = plain->containsKey(kSecureCredentialsInstallMarker);
        bool traces = marker || plain->containsKey(kIsJwtToken);
        for (const char* key : kCredentialKeys) traces = traces || plain->containsKey(key);
        if (!traces) {
            for (const char* key : kCredentialKeys) {
                Future<bool> deleted = succeedsWithin(guardedCall<void>([&] { return secure->remove(key); }),
                                                      kOpenStepLimit);
                if (co_await deleted) continue;
                auto list = plain->getStringList(kSecureCredentialsPendingDelete).value_or(std::vector<std::string>{});
                if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
                std::sort(list.begin(), list.end());
                Future<bool> saved = plain->setStringList(kSecureCredentialsPendingDelete, list);
                co_await saved;
            }
        }
        if (!marker) {
            Future<bool> saved = plain->setBool(kSecureCredentialsInstallMarker, true);
            co_await saved;
        }
    }

    // 2, 3. What the keyring holds, bounded as a whole.
    try {
        Future<std::map<std::string, std::string>> reading = platform::timeout(
            guardedCall<std::map<std::string, std::string>>(
                [&] { return secure->readAll({kCredentialKeys.begin(), kCredentialKeys.end()}); }),
            kOpenStepLimit);
        st->memory = co_await reading;
    } catch (...) {
        debugPrint(std::string(kLogTag) + "secure store unavailable, session will be memory-only: " +
                   errorTypeName(std::current_exception()));
        st->memory.clear();
        st->available = false;
    }

    // 4. Credentials that older versions kept in the plain store. The
    // keyring's value wins; a plain copy is then only deleted.
    for (const char* key : kCredentialKeys) {
        std::optional<PreferenceValue> leftover = plain->get(key);
        if (!leftover) continue;
        const std::string* text = std::get_if<std::string>(&*leftover);
        if (text && !st->memory.count(key)) {
            st->memory[key] = *text;
            if (st->available) {
                std::string value = *text;
                Future<bool> written = succeedsWithin(guardedCall<void>([&] { return secure->write(key, value); }),
                                                      kOpenStepLimit);
                bool ok = co_await written;
                if (ok) {
                    try {
                        Future<std::map<std::string, std::string>> back =
                            platform::timeout(guardedCall<std::map<std::string, std::string>>(
                                                  [&] { return secure->readAll({key}); }),
                                              kOpenStepLimit);
                        std::map<std::string, std::string> found = co_await back;
                        auto it = found.find(key);
                        ok = it != found.end() && it->second == value;
                    } catch (...) {
                        ok = false;
                    }
                }
                if (!ok) st->available = false;
            }
        }
        Future<bool> removed = plain->remove(key);
        co_await removed;
    }

    // 5. Deletions an earlier run could not finish.
    const std::vector<std::string> stored =
        plain->getStringList(kSecureCredentialsPendingDelete).value_or(std::vector<std::string>{});
    for (const std::string& key : stored) {
        if (!isCredentialKey(key)) continue;
        st->pending.insert(key);
        st->memory.erase(key);
        if (plain->containsKey(key)) plain->remove(key).ignore();
        if (!st->available) continue;
        Future<bool> deleted =
            succeedsWithin(guardedCall<void>([&] { return secure->remove(key); }), kOpenStepLimit);
        if (co_await deleted) st->pending.erase(key);
    }

    // 6, 7.
    storePending(*st);
    std::erase_if(liveStates(), [](const std::weak_ptr<State>& w) { return w.expired(); });
    liveStates().push_back(st);
    co_return std::shared_ptr<SecureCredentialPreferences>(new SecureCredentialPreferences(st));
}

std::optional<PreferenceValue> SecureCredentialPreferences::get(const std::string& key) const {
    if (!isCredentialKey(key)) return state_->plain->get(key);
    auto it = state_->memory.find(key);
    if (it == state_->memory.end()) return std::nullopt;
    return PreferenceValue(it->second);
}

bool SecureCredentialPreferences::containsKey(const std::string& key) const {
    if (!isCredentialKey(key)) return state_->plain->containsKey(key);
    return state_->memory.count(key) > 0;
}

std::vector<std::string> SecureCredentialPreferences::getKeys() const {
    std::set<std::string> keys;
    for (auto& key : state_->plain->getKeys())
        if (key != kSecureCredentialsPendingDelete && !isCredentialKey(key)) keys.insert(key);
    for (const auto& [key, value] : state_->memory) keys.insert(key);
    return {keys.begin(), keys.end()};
}

Future<bool> SecureCredentialPreferences::set(const std::string& key, PreferenceValue value) {
    if (!isCredentialKey(key)) return state_->plain->set(key, std::move(value));
    std::string* text = std::get_if<std::string>(&value);
    if (!text) return platform::makeReadyFuture(false);
    return writeCredential(state_, key, std::move(*text), std::nullopt).then([](CredentialWrite) { return true; });
}

Future<CredentialWrite> SecureCredentialPreferences::setStringBounded(const std::string& key, std::string value,
                                                                     Duration limit) {
    if (!isCredentialKey(key))
        return state_->plain->setString(key, std::move(value)).then([](bool ok) {
            return ok ? CredentialWrite::persisted : CredentialWrite::refused;
        });
    return writeCredential(state_, key, std::move(value), limit);
}

Future<bool> SecureCredentialPreferences::remove(const std::string& key) {
    if (!isCredentialKey(key)) return state_->plain->remove(key);
    return removeCredential(state_, key);
}

Future<bool> SecureCredentialPreferences::removeByPrefix(const std::string& prefix) {
    std::vector<Future<bool>> steps;
    for (const char* key : kCredentialKeys)
        if (std::string_view(key).starts_with(prefix) && state_->memory.count(key))
            steps.push_back(removeCredential(state_, key));
    if (std::string_view(kSecureCredentialsPendingDelete).starts_with(prefix)) {
        auto pendingList = state_->plain->get(kSecureCredentialsPendingDelete);
        steps.push_back(state_->plain->removeByPrefix(prefix));
        if (pendingList) steps.push_back(state_->plain->set(kSecureCredentialsPendingDelete, *pendingList));
    } else {
        steps.push_back(state_->plain->removeByPrefix(prefix));
    }
    return allTrue(std::move(steps));
}

Future<bool> SecureCredentialPreferences::clear() {
    std::vector<Future<bool>> steps;
    for (const char* key : kCredentialKeys)
        if (state_->memory.count(key)) steps.push_back(removeCredential(state_, key));
    auto pendingList = state_->plain->get(kSecureCredentialsPendingDelete);
    steps.push_back(state_->plain->clear());
    if (pendingList) steps.push_back(state_->plain->set(kSecureCredentialsPendingDelete, *pendingList));
    return allTrue(std::move(steps));
}

Future<bool> SecureCredentialPreferences::reload() { return state_->plain->reload(); }

Future<void> SecureCredentialPreferences::shutdown() {
    std::vector<Future<void>> unfinished;
    for (const auto& weak : liveStates())
        if (auto st = weak.lock())
            for (const auto& [key, tail] : st->tails)
                if (!tail.isReady()) unfinished.push_back(tail);
    return platform::allOf(std::move(unfinished));
}

bool SecureCredentialPreferences::secureStoreAvailable() const { return state_->available; }
std::set<std::string> SecureCredentialPreferences::pendingDeletes() const { return state_->pending; }
const std::shared_ptr<Preferences>& SecureCredentialPreferences::plain() const { return state_->plain; }

Future<CredentialWrite> writeCredentialBounded(Preferences& store, const std::string& key, std::string value,
                                               Duration limit) {
    if (auto* secure = dynamic_cast<SecureCredentialPreferences*>(&store))
        return secure->setStringBounded(key, std::move(value), limit);
    return store.setString(key, std::move(value)).then([](bool ok) {
        return ok ? CredentialWrite::persisted : CredentialWrite::refused;
    });
}

}  // namespace quorvane
