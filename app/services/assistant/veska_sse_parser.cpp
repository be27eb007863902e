#include "app/services/assistant/veska_sse_parser.h"

#include <nlohmann/json.hpp>

#include "app/models/ai/veska_json.h"
#include "vorn/v1/assistant_service.pb.h"

namespace quorvane {

using veska::Json;

const std::shared_ptr<const VeskaDoneEvent>& VeskaDoneEvent::instance() {
    static const auto done = std::make_shared<const VeskaDoneEvent>();
    return done;
}

const std::shared_ptr<const VeskaErrorEvent>& VeskaErrorEvent::instance() {
    static const auto error = std::make_shared<const VeskaErrorEvent>();
    return error;
}

namespace {

// Compact JSON; malformed UTF-8 in a text becomes U+FFFD rather than failing.
std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string jsonText(const std::string& text) { return compact(Json(text)); }

// A raw JSON text from the server, inserted as it is when it fits on one
// line; one holding a line break would split its frame, so it is parsed and
// written compactly instead.
std::string rawJson(const std::string& text) {
    if (veska::isBlank(text)) return "{}";
    if (text.find_first_of("\r\n") == std::string::npos) return text;
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return "{}";
    return compact(parsed);
}

std::string dataFrame(std::string_view eventName, const std::string& data) {
    std::string out;
    out.reserve(data.size() + eventName.size() + 16);
    if (!eventName.empty()) {
        out += "event: ";
        out += eventName;
        out += '\n';
    }
    out += "data: ";
    out += data;
    out += "\n\n";
    return out;
}

}  // namespace

std::string sseFrame(const vorn::v1::AssistantEvent& event, bool generalChat) {
    using E = vorn::v1::AssistantEvent;
    switch (event.event_case()) {
        case E::kToken:
            return dataFrame("", compact(Json{{"type", "token"}, {"content", event.token().text()}}));
        case E::kThinking:
            return dataFrame("thinking", compact(Json{{"type", "thinking"}, {"content", event.thinking().text()}}));
        case E::kToolProposal: {
            const auto& p = event.tool_proposal();
            std::string data = "{\"type\":\"tool_proposal\",\"tool\":" + jsonText(p.tool()) +
                               ",\"arguments\":" + rawJson(p.arguments_json()) + ",\"preview\":" +
                               rawJson(p.preview_json()) + ",\"summary\":" + jsonText(p.summary()) +
                               ",\"confirmation_token\":" + jsonText(p.confirmation_token()) +
                               ",\"is_write\":" + (p.is_write() ? "true" : "false");
            if (!p.effect().empty()) data += ",\"effect\":" + jsonText(p.effect());
            data += "}";
            return dataFrame("tool_proposal", data);
        }
        case E::kToolPlan:
            return dataFrame("tool_plan", rawJson(event.tool_plan().plan_json()));
        case E::kToolResult: {
            const auto& r = event.tool_result();
            return dataFrame("tool_result", "{\"type\":\"tool_result\",\"tool\":" + jsonText(r.tool()) +
                                                ",\"arguments\":" + rawJson(r.arguments_json()) +
                                                ",\"result\":" + rawJson(r.result_json()) +
                                                ",\"summary\":" + jsonText(r.summary()) + "}");
        }
        case E::kDone: {
            Json done{{"type", "done"}};
            if (generalChat) {
                const std::string& id = event.done().session_id();
                done["sessionId"] = id.empty() ? Json(nullptr) : Json(id);
            }
            return dataFrame("", compact(done));
        }
        case E::kError:
            return std::string(kVeskaErrorFrame);
        case E::kMeta: {
            const auto& m = event.meta();
            return dataFrame("meta", compact(Json{{"tier", m.tier()}, {"effort", m.effort()}, {"label", m.label()}}));
        }
        case E::kA2Ui:
        case E::EVENT_NOT_SET:
            break;
    }
    return {};
}

// ---------------------------------------------------------------------------
// UTF-8

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The allowed range of the second byte after `lead`, and the sequence's
// length; 0 for a byte that starts no sequence.
int sequenceLength(unsigned char lead, unsigned char& low, unsigned char& high) {
    low = 0x80;
    high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
        return 4;
    }
    return 0;
}

// Decodes `in`, appending to `out`; an unfinished sequence at the end is
// handed back in `rest` unless `final`.
void decodeUtf8(std::string_view in, std::string& out, std::string& rest, bool final) {
    std::size_t i = 0;
    std::size_t run = 0;  // start of the well-formed bytes not yet copied
    const std::size_t n = in.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        unsigned char low = 0, high = 0;
        const int len = sequenceLength(b, low, high);
        if (len == 0) {
            out.append(in.substr(run, i - run));
            out += kReplacement;
            run = ++i;
            continue;
        }
        std::size_t k = 1;
        bool bad = false;
        for (; k < static_cast<std::size_t>(len); ++k) {
            if (i + k >= n) break;
            const auto c = static_cast<unsigned char>(in[i + k]);
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xBF;
            if (c < lo || c > hi) {
                bad = true;
                break;
            }
        }
        if (bad) {
            out.append(in.substr(run, i - run));
            out += kReplacement;
            i += k;
            run = i;
            continue;
        }
        if (k < static_cast<std::size_t>(len)) {
            // Ran out of bytes inside the character.
            out.append(in.substr(run, i - run));
            if (final) {
                out += kReplacement;
            } else {
                rest.assign(in.substr(i));
            }
            return;
        }
        i += len;
    }
    out.append(in.substr(run));
}

}  // namespace

std::string Utf8ChunkDecoder::add(std::string_view bytes) {
    std::string out;
    std::string rest;
    if (pending_.empty()) {
        out.reserve(bytes.size());
        decodeUtf8(bytes, out, rest, false);
    } else {
        std::string joined = std::move(pending_);
        joined.append(bytes);
        decodeUtf8(joined, out, rest, false);
    }
    pending_ = std::move(rest);
    return out;
}

std::string Utf8ChunkDecoder::finish() {
    std::string out;
    std::string rest;
    if (!pending_.empty()) decodeUtf8(pending_, out, rest, true);
    pending_.clear();
    return out;
}

namespace {

struct DecodeLink {
    platform::StreamController<std::string> out{platform::StreamController<std::string>::Kind::single};
    platform::StreamSubscription upstream;
    Utf8ChunkDecoder decoder;
};

}  // namespace

platform::Stream<std::string> decodeSseBytes(platform::Stream<std::string> bytes) {
    auto link = std::make_shared<DecodeLink>();
    std::weak_ptr<DecodeLink> weak = link;
    link->out.setOnListen([weak, bytes]() {
        auto held = weak.lock();
        if (!held) return;
        held->upstream = bytes.listen(
            [held](const std::string& chunk) {
                std::string text = held->decoder.add(chunk);
                if (!text.empty()) held->out.add(std::move(text));
            },
            [held](std::exception_ptr error) { held->out.addError(std::move(error)); },
            [held]() {
                std::string tail = held->decoder.finish();
                if (!tail.empty()) held->out.add(std::move(tail));
                held->out.close();
            });
    });
    link->out.setOnCancel([weak]() {
        if (auto held = weak.lock()) held->upstream.cancel();
    });
    return veskaStreamHolding(link, link->out);
}

// ---------------------------------------------------------------------------
// Reader

std::vector<VeskaStreamEventPtr> VeskaSseParser::addChunk(std::string_view text) {
    std::vector<VeskaStreamEventPtr> out;
    if (text.empty()) return out;
    std::size_t scanFrom = buffer_.size();
    buffer_.append(text);
    std::size_t lineStart = 0;
    for (;;) {
        const std::size_t end = buffer_.find('\n', scanFrom);
        if (end == std::string::npos) break;
        line(std::string_view(buffer_).substr(lineStart, end - lineStart), out);
        lineStart = end + 1;
        scanFrom = lineStart;
    }
    if (lineStart > 0) buffer_.erase(0, lineStart);
    return out;
}

void VeskaSseParser::line(std::string_view text, std::vector<VeskaStreamEventPtr>& out) {
    const std::string_view l = veska::trimEndView(text);
    if (l.empty()) {
        pendingName_.reset();
        return;
    }
    if (l.front() == ':') return;
    if (l.starts_with("event:")) {
        pendingName_ = std::string(veska::trimView(l.substr(6)));
        return;
    }
    if (l.starts_with("data:")) {
        const std::string_view payload = veska::trimStartView(l.substr(5));
        if (payload.empty()) return;
        auto event = decode(payload, pendingName_);
        pendingName_.reset();
        if (event) out.push_back(std::move(event));
    }
}

namespace {

// The top-level text fields a stream event reads, taken in one pass
// without building the document: a frame arrives for every token, and a
// document costs an allocation per key and value. The last value of a
// repeated key counts, as it does in a parsed document; a value that is not
// text leaves its field unset.
class SseEventFields {
public:
    enum Field { type, content, tier, effort, label, count };

    bool isObject() const { return object_; }
    const std::optional<std::string>& operator[](Field f) const { return values_[f]; }
    std::optional<std::string> take(Field f) { return std::move(values_[f]); }

    bool null() { return scalar(); }
    bool boolean(bool) { return scalar(); }
    bool number_integer(Json::number_integer_t) { return scalar(); }
    bool number_unsigned(Json::number_unsigned_t) { return scalar(); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return scalar(); }
    bool binary(Json::binary_t&) { return scalar(); }
    bool string(Json::string_t& value) {
        if (depth_ == 1 && current_ != count) values_[current_] = std::move(value);
        current_ = count;
        return true;
    }
    bool start_object(std::size_t) {
        if (depth_ == 0) object_ = true;
        nested();
        return true;
    }
    bool key(Json::string_t& name) {
        if (depth_ == 1) current_ = fieldOf(name);
        return true;
    }
    bool end_object() {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) {
        nested();
        return true;
    }
    bool end_array() {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    static Field fieldOf(const std::string& name) {
        static constexpr std::string_view kNames[count] = {"type", "content", "tier", "effort", "label"};
        for (int f = 0; f < count; ++f)
            if (name == kNames[f]) return static_cast<Field>(f);
        return count;
    }
    bool scalar() {
        if (depth_ == 1 && current_ != count) values_[current_].reset();
        current_ = count;
        return true;
    }
    void nested() {
        if (depth_ == 1 && current_ != count) values_[current_].reset();
        current_ = count;
        ++depth_;
    }

    int depth_ = 0;
    bool object_ = false;
    Field current_ = count;
    std::optional<std::string> values_[count];
};

// The tool events, which read the whole document.
VeskaStreamEventPtr decodeToolEvent(std::string_view payload, const std::optional<std::string>& eventName) {
    Json object = Json::parse(payload.begin(), payload.end(), nullptr, false);
    if (object.is_discarded() || !object.is_object()) return nullptr;
    const Json* type = veska::field(object, "type");
    const auto is = [&](const char* t) {
        return eventName == std::optional<std::string>(t) || (type != nullptr && type->is_string() && *type == t);
    };
    if (is("tool_proposal")) {
        auto proposal = VeskaToolProposal::fromServerPreview(object);
        if (proposal.tool.empty()) return nullptr;
        return std::make_shared<VeskaToolProposalEvent>(std::move(proposal));
    }
    if (is("tool_result")) {
        auto run = VeskaToolRun::fromJson(object);
        if (run.tool.empty()) return nullptr;
        return std::make_shared<VeskaToolRunEvent>(std::move(run));
    }
    auto plan = VeskaPlan::fromJson(object);
    if (!plan) return nullptr;
    return std::make_shared<VeskaToolPlanEvent>(std::move(*plan));
}

}  // namespace

VeskaStreamEventPtr VeskaSseParser::decode(std::string_view payload, const std::optional<std::string>& eventName) {
    using F = SseEventFields;
    F fields;
    if (!Json::sax_parse(payload.begin(), payload.end(), &fields) || !fields.isObject()) return nullptr;
    const auto typeIs = [&](std::string_view t) { return fields[F::type] && *fields[F::type] == t; };
    const auto is = [&](std::string_view t) { return (eventName && *eventName == t) || typeIs(t); };
    if (is("tool_proposal") || is("tool_result") || is("tool_plan")) return decodeToolEvent(payload, eventName);
    if (is("thinking")) {
        std::string text = fields.take(F::content).value_or("");
        if (text.empty()) return nullptr;
        return std::make_shared<VeskaThinkingEvent>(std::move(text));
    }
    if (is("meta")) {
        std::string tier = fields.take(F::tier).value_or("");
        std::string effort = fields.take(F::effort).value_or("");
        std::string label = fields.take(F::label).value_or("");
        if (tier.empty() && effort.empty() && label.empty()) return nullptr;
        return std::make_shared<VeskaMetaEvent>(std::move(tier), std::move(effort), std::move(label));
    }
    if (typeIs("token")) {
        std::string text = fields.take(F::content).value_or("");
        if (text.empty()) return nullptr;
        return std::make_shared<VeskaTokenEvent>(std::move(text));
    }
    if (typeIs("done")) return VeskaDoneEvent::instance();
    if (typeIs("error")) return VeskaErrorEvent::instance();
    return nullptr;
}

}  // namespace quorvane
