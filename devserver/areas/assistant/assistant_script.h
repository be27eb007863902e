#pragma once
// The local backend's assistant: no model, a deterministic scripted
// responder. The words of the member's last turn choose what an answer
// carries (README: "Assistant scripts"); the answer's Markdown comes in
// deltas of a settable size with a settable pause. The engine also issues
// and checks the confirmation tokens of the tools and plans: an HMAC over
// the member, the tool, the canonical arguments and an expiry five minutes
// on, each spent once.
#include "devserver/server/clock.h"
#include "devserver/server/server_stream.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::devserver {

class Store;

struct ScriptStep {
    enum class Kind { meta, thinking, token, toolRun, proposal, plan, error, keepAlive };
    Kind kind;
    std::string text;            // thinking and token pieces
    nlohmann::ordered_json data;  // meta, tool run, proposal, plan
};

struct Script {
    std::vector<ScriptStep> steps;
    bool done = true;        // false: the answer is cut without its done event
    bool crlf = false;       // REST lines end with CR LF
    std::string sessionId;   // named by the done event of the general chat
    bool generalChat = true;
};

// Why a token was refused: the error code execute and advance answer.
enum class TokenCheck { ok, invalid, expired, spent };

inline constexpr std::int64_t kConfirmationLifetime = 300;

class AssistantEngine {
public:
    struct Settings {
        std::size_t chunk = 12;  // code points per answer delta
        int pauseMs = 30;        // between the steps of an answer
        // Case photos in cards only when image de-identification counts as verified.
        bool deidVerified = false;
    };

    AssistantEngine(Settings settings, Clock clock, std::string tokenKey);
    ~AssistantEngine();

    const Settings& settings() const { return settings_; }
    std::int64_t now() const { return clock_(); }

    // The answer to `lastTurn` for `member`, whose own cases (id, title,
    // created_at, primary_cdt_code) a case look-up lists. Under the lock.
    Script answer(Store& store, const std::string& member, const std::string& lastTurn, const std::string& effort,
                  bool generalChat) const;
    // The case chat's answer about `caseId`: the canned answer, with A2UI
    // cards of the dental catalog when the turn asks for them, and the
    // answers to the interaction turns the client sends for a card.
    // `storePlan` stores a plan for the member and gives it back with its id
    // and first prompt.
    Script caseAnswer(Store& store, const std::string& member, const std::string& caseId, const std::string& lastTurn,
                      const std::function<nlohmann::ordered_json(nlohmann::ordered_json)>& storePlan) const;
    // The whole answer text of a script (what is stored as the message).
    static std::string answerText(const Script& script);

    // A token for `member` running `tool` with `arguments`.
    std::string issueToken(const std::string& member, const std::string& tool,
                           const nlohmann::ordered_json& arguments) const;
    // Checks without spending; the caller spends it in the store.
    TokenCheck checkToken(const std::string& token, const std::string& member, const std::string& tool,
                          const nlohmann::ordered_json& arguments, const std::function<bool(const std::string&)>& spent) const;

    // The member's cases as a case look-up lists them.
    static nlohmann::ordered_json casesOf(Store& store, const std::string& member);

    // What became of an answer the engine played: its steps, how many of
    // them it wrote, and whether it wrote them all or stopped because the
    // client went.
    struct Played {
        enum class End { playing, finished, clientGone };
        std::size_t steps = 0;
        std::size_t written = 0;
        End end = End::playing;
    };
    // Every answer played so far, oldest first.
    std::vector<Played> played() const;

    // Plays `script` on a thread of the engine's own, writing through
    // `write` (false: the client went) with the pause between steps; ends
    // with `finish`.
    template <class Message>
    void play(std::shared_ptr<ServerStream<Message>> stream, Script script,
              std::function<std::vector<Message>(const ScriptStep&)> frame, std::function<std::vector<Message>()> done) {
        const std::size_t slot = startPlaying(script.steps.size());
        std::lock_guard lock(threadsMutex_);
        threads_.emplace_back([this, slot, stream, script = std::move(script), frame = std::move(frame),
                               done = std::move(done)] {
            const auto gone = [&] { endPlaying(slot, Played::End::clientGone); };
            bool first = true;
            for (const auto& step : script.steps) {
                if (!first && settings_.pauseMs > 0 && !stream->sleepFor(std::chrono::milliseconds(settings_.pauseMs)))
                    return gone();
                first = false;
                for (auto& m : frame(step))
                    if (!stream->write(std::move(m))) return gone();
                stepWritten(slot);
            }
            if (script.done)
                for (auto& m : done())
                    if (!stream->write(std::move(m))) return gone();
            stream->finish();
            endPlaying(slot, Played::End::finished);
        });
    }

private:
    std::size_t startPlaying(std::size_t steps);
    void stepWritten(std::size_t slot);
    void endPlaying(std::size_t slot, Played::End end);

    mutable std::mutex playedMutex_;
    std::vector<Played> played_;
    Settings settings_;
    Clock clock_;
    std::string key_;
    std::mutex threadsMutex_;
    std::vector<std::thread> threads_;
};

// The identifier of the client's dental catalog, which every surface names.
inline constexpr const char* kDentalCatalogId = "com.quorvane.veska.dental.v1";

// The canonical text of a JSON value: keys sorted at every level.
std::string canonicalJson(const nlohmann::ordered_json& value);

// The REST frame of a step, and the done frame.
std::string sseStepText(const ScriptStep& step, bool crlf);
std::string sseDoneText(const Script& script);

}  // namespace quorvane::devserver
