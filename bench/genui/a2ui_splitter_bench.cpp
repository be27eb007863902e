// The answer text's A2UI splitter fed one 100 KB message (an update of many
// components whose texts hold braces, quotes and escapes) in 4-byte pieces,
// against one JSON parse of the whole message, in the same run. The
// splitter scans each byte once and parses the message once when its braces
// close, so it stays within 3x of the parse however small the pieces.
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bench/cases/bench_timing.h"
#include "platform/genui/a2ui_text_splitter.h"

namespace {

std::string message(std::size_t size) {
    nlohmann::ordered_json components = nlohmann::ordered_json::array();
    std::string text;
    for (int i = 0; text.size() < size; ++i) {
        components.push_back({{"id", "finding-" + std::to_string(i)},
                              {"component", "CaseSummaryCard"},
                              {"chiefComplaint", "Crown {margin} \"open\" \\ #" + std::to_string(i)},
                              {"keyFindings", {"Caries on the distal", "Gingiva {inflamed}", "Contact open"}}});
        if (i % 64 == 0)
            text = nlohmann::ordered_json{{"version", "v0.9"},
                                          {"updateComponents", {{"surfaceId", "s1"}, {"components", components}}}}
                       .dump();
    }
    return text;
}

}  // namespace

int main() {
    namespace b = quorvane::bench;
    const std::string whole = message(100 * 1024);
    volatile std::size_t sink = 0;
    {
        platform::genui::A2uiTextSplitter splitter;
        std::size_t messages = 0;
        for (std::size_t off = 0; off < whole.size(); off += 4)
            for (const auto& p : splitter.add(std::string_view(whole).substr(off, 4))) messages += p.message ? 1 : 0;
        if (messages != 1) {
            std::printf("FAIL the splitter found %zu messages in one\n", messages);
            return 1;
        }
    }
    std::printf("one message of %zu bytes in 4-byte pieces\n", whole.size());
    const auto r = b::compareRuns(
        15,
        [&] {
            platform::genui::A2uiTextSplitter splitter;
            for (std::size_t off = 0; off < whole.size(); off += 4)
                sink = sink + splitter.add(std::string_view(whole).substr(off, 4)).size();
        },
        [&] { sink = sink + nlohmann::ordered_json::parse(whole).size(); });
    return b::report("A2uiTextSplitter at 4-byte pieces", "splitter", "one parse", r, 3.0) ? 0 : 1;
}
