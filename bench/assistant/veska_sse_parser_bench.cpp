// The answer stream's reader (VeskaSseParser) against a memchr line
// splitter over the same bytes in the same chunks, in the same run. The
// stream is 5 MB of answer frames holding one data line of 1 MB (a token
// whose text is that long), fed in 16-byte chunks and in 64 KB chunks.
//
// The splitter keeps the unfinished line of a chunk for the next one, finds
// line ends with memchr and hands each data line's payload to the same JSON
// decoding the reader uses (VeskaSseParser::decode), so the comparison is
// of the reader's own framing against the least framing that does the same
// work. Targets: the reader within 2x of the splitter at both chunk sizes,
// and the reader's time on twice the bytes within 2.5x of its time on the
// bytes (linear, not quadratic in the long line).
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "app/services/assistant/veska_sse_parser.h"
#include "bench/cases/bench_timing.h"

namespace {

using quorvane::VeskaSseParser;

constexpr std::size_t kMb = 1024 * 1024;

// `total` bytes of token frames, keep-alives and a meta frame, with one
// token frame whose data line is 1 MB in the middle.
std::string answerBytes(std::size_t total) {
    std::string out = "event: meta\ndata: {\"tier\":\"standard\",\"effort\":\"auto\",\"label\":\"Auto\"}\n\n";
    std::string longLine = "data: {\"type\":\"token\",\"content\":\"";
    while (longLine.size() < kMb - 3) longLine += "Margins and occlusion checked. ";
    longLine.resize(kMb - 3);
    longLine += "\"}\n\n";
    bool longDone = false;
    for (int i = 0; out.size() < total; ++i) {
        if (!longDone && out.size() >= total / 2) {
            out += longLine;
            longDone = true;
            continue;
        }
        if (i % 50 == 0) out += ":\n\n";
        out += "data: {\"type\":\"token\",\"content\":\"word " + std::to_string(i) + " \"}\n\n";
    }
    if (!longDone) out += longLine;
    return out;
}

// The least framing: lines split with memchr, the unfinished one carried.
struct MemchrSplitter {
    std::string carry;
    std::optional<std::string> name;
    std::size_t events = 0;

    void line(std::string_view l) {
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (l.empty()) {
            name.reset();
        } else if (l.size() > 6 && std::memcmp(l.data(), "event:", 6) == 0) {
            name = std::string(l.substr(l[6] == ' ' ? 7 : 6));
        } else if (l.size() > 5 && std::memcmp(l.data(), "data:", 5) == 0) {
            std::string_view payload = l.substr(5);
            while (!payload.empty() && payload.front() == ' ') payload.remove_prefix(1);
            if (VeskaSseParser::decode(payload, name)) ++events;
            name.reset();
        }
    }
    void add(std::string_view chunk) {
        const char* p = chunk.data();
        const char* end = p + chunk.size();
        while (p < end) {
            const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (!nl) {
                carry.append(p, static_cast<std::size_t>(end - p));
                return;
            }
            const char* e = static_cast<const char*>(nl);
            if (carry.empty()) {
                line(std::string_view(p, static_cast<std::size_t>(e - p)));
            } else {
                carry.append(p, static_cast<std::size_t>(e - p));
                line(carry);
                carry.clear();
            }
            p = e + 1;
        }
    }
};

std::size_t splitAll(const std::string& bytes, std::size_t chunk) {
    MemchrSplitter s;
    for (std::size_t off = 0; off < bytes.size(); off += chunk)
        s.add(std::string_view(bytes).substr(off, chunk));
    return s.events;
}

std::size_t parseAll(const std::string& bytes, std::size_t chunk) {
    VeskaSseParser parser;
    std::size_t events = 0;
    for (std::size_t off = 0; off < bytes.size(); off += chunk)
        events += parser.addChunk(std::string_view(bytes).substr(off, chunk)).size();
    return events;
}

}  // namespace

int main() {
    namespace b = quorvane::bench;
    const std::string five = answerBytes(5 * kMb);
    const std::string ten = answerBytes(10 * kMb);
    bool ok = true;
    volatile std::size_t sink = 0;
    for (std::size_t chunk : {std::size_t{16}, std::size_t{64 * 1024}}) {
        if (parseAll(five, chunk) != splitAll(five, chunk)) {
            std::printf("FAIL the reader and the splitter disagree on the events at %zu-byte chunks\n", chunk);
            return 1;
        }
        std::printf("%zu bytes (one data line of %zu) in %zu-byte chunks, %zu events\n", five.size(), kMb, chunk,
                    parseAll(five, chunk));
        const auto r = b::compareRuns(
            15, [&] { sink = sink + parseAll(five, chunk); }, [&] { sink = sink + splitAll(five, chunk); });
        const std::string what = "VeskaSseParser at " + std::to_string(chunk) + "-byte chunks";
        ok = b::report(what.c_str(), "reader", "memchr", r, 2.0) && ok;
        // For reading the numbers: the line ends alone, nothing decoded.
        const double scanUs = b::timedUs([&] {
            std::size_t lines = 0;
            for (const char* p = five.data(); (p = static_cast<const char*>(
                                                   std::memchr(p, '\n', five.size() - (p - five.data())))) != nullptr;
                 ++p)
                ++lines;
            sink = sink + lines;
        });
        std::printf("(line ends alone, no decoding: %.1f us)\n", scanUs);
        const auto doubled = b::compareRuns(
            9, [&] { sink = sink + parseAll(ten, chunk); }, [&] { sink = sink + parseAll(five, chunk); });
        const std::string twice = "twice the bytes at " + std::to_string(chunk) + "-byte chunks";
        ok = b::report(twice.c_str(), "10 MB", "5 MB", doubled, 2.5) && ok;
    }
    return ok ? 0 : 1;
}
