// Build tool: cuts the three Material icon fonts down to the icons the
// source names. Every string literal in the source folders that spells a
// ligature of a font (with its style suffix) is kept; the cut fonts reach
// each icon by its code point and carry a family name of their own, so the
// whole fonts can be registered beside them for a name they lack.
//
//   icon_font_subset FULL_FONT_DIR OUT_DIR SOURCE_DIR...
//
// Writes OUT_DIR/<cut font files> and OUT_DIR/icon-glyphs.tsv (name, tab,
// code point in hex). Without the whole fonts it writes an empty table.
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/config/theme/icon_fonts.h"

namespace fs = std::filesystem;
using quorvane::IconFontStyle;

namespace {

// Lower-case words joined by '_': the only shape an icon name has.
bool iconShaped(const std::string& s) {
    if (s.size() < 2 || s.size() > 64) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The string literals of C++ source, escapes kept as written.
void collectLiterals(const std::string& text, std::set<std::string>& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            if (i == std::string::npos) return;
        } else if (text[i] == '\'') {
            // A character literal, which may hold a quote.
            for (++i; i < text.size() && text[i] != '\''; ++i)
                if (text[i] == '\\') ++i;
        } else if (text[i] == '"') {
            std::size_t j = i + 1;
            for (; j < text.size() && text[j] != '"' && text[j] != '\n'; ++j)
                if (text[j] == '\\') ++j;
            std::string literal = text.substr(i + 1, j - i - 1);
            if (iconShaped(literal)) out.insert(literal);
            i = j;
        }
    }
}

std::set<std::string> literalsUnder(const std::vector<fs::path>& roots) {
    std::set<std::string> out;
    for (const auto& root : roots) {
        if (!fs::exists(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            collectLiterals(text.str(), out);
        }
    }
    return out;
}

struct Font {
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    std::map<hb_codepoint_t, hb_codepoint_t> pointOfGlyph;  // the lowest private-use point first

    explicit Font(const fs::path& path) {
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
        if (!blob) return;
        face = hb_face_create(blob, 0);
        hb_blob_destroy(blob);
        font = hb_font_create(face);
        hb_set_t* points = hb_set_create();
        hb_face_collect_unicodes(face, points);
        for (hb_codepoint_t cp = HB_SET_VALUE_INVALID; hb_set_next(points, &cp);) {
            hb_codepoint_t glyph = 0;
            if (!hb_font_get_nominal_glyph(font, cp, &glyph) || glyph == 0) continue;
            auto it = pointOfGlyph.find(glyph);
            const bool privateUse = cp >= 0xE000 && cp <= 0xF8FF;
            if (it == pointOfGlyph.end() || (privateUse && !(it->second >= 0xE000 && it->second <= 0xF8FF)))
                pointOfGlyph[glyph] = cp;
        }
        hb_set_destroy(points);
    }
    ~Font() {
        hb_font_destroy(font);
        hb_face_destroy(face);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The code point of the one glyph `name` shapes to, when it is a ligature.
    std::optional<hb_codepoint_t> pointOf(std::string_view name) const {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, name.data(), static_cast<int>(name.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &count);
        std::optional<hb_codepoint_t> out;
        if (count == 1 && glyphs[0].codepoint != 0) {
            auto it = pointOfGlyph.find(glyphs[0].codepoint);
            if (it != pointOfGlyph.end() && it->second >= 0x80) out = it->second;
        }
        hb_buffer_destroy(buffer);
        return out;
    }
};

void putU16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v >> 8));
    s.push_back(static_cast<char>(v & 0xFF));
}

// A 'name' table naming the family `family` (Windows, Unicode, US English).
hb_blob_t* nameTable(const std::string& family) {
    std::string postscript;
    for (char c : family)
        if (c != ' ') postscript.push_back(c);
    const std::vector<std::pair<unsigned, std::string>> names = {
        {1, family}, {2, "Regular"}, {3, family}, {4, family}, {6, postscript}};
    std::string strings;
    std::string table;
    putU16(table, 0);
    putU16(table, static_cast<unsigned>(names.size()));
    putU16(table, static_cast<unsigned>(6 + 12 * names.size()));
    for (const auto& [id, text] : names) {
        std::string utf16;
        for (char c : text) putU16(utf16, static_cast<unsigned char>(c));
        putU16(table, 3);
        putU16(table, 1);
        putU16(table, 0x409);
        putU16(table, id);
        putU16(table, static_cast<unsigned>(utf16.size()));
        putU16(table, static_cast<unsigned>(strings.size()));
        strings += utf16;
    }
    table += strings;
    char* data = static_cast<char*>(std::malloc(table.size()));
    std::copy(table.begin(), table.end(), data);
    return hb_blob_create(data, static_cast<unsigned>(table.size()), HB_MEMORY_MODE_WRITABLE, data, std::free);
}

// The cut font: the glyphs of `points`, no layout tables, renamed.
bool writeCut(const Font& full, const std::set<hb_codepoint_t>& points, const std::string& family, const fs::path& out) {
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input) return false;
    hb_set_t* unicodes = hb_subset_input_unicode_set(input);
    for (hb_codepoint_t cp : points) hb_set_add(unicodes, cp);
    hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F')})
        hb_set_add(dropped, tag);
    hb_face_t* built = hb_subset_or_fail(full.face, input);
    hb_subset_input_destroy(input);
    if (!built) return false;
    // Read back as a font file: a face the subsetter builds lists no tables.
    hb_blob_t* cutBytes = hb_face_reference_blob(built);
    hb_face_destroy(built);
    hb_face_t* cut = hb_face_create(cutBytes, 0);
    hb_blob_destroy(cutBytes);
    hb_face_t* builder = hb_face_builder_create();
    hb_tag_t tags[64];
    unsigned count = 64;
    hb_face_get_table_tags(cut, 0, &count, tags);
    for (unsigned i = 0; i < count; ++i) {
        if (tags[i] == HB_TAG('n', 'a', 'm', 'e')) continue;
        hb_blob_t* table = hb_face_reference_table(cut, tags[i]);
        hb_face_builder_add_table(builder, tags[i], table);
        hb_blob_destroy(table);
    }
    hb_blob_t* name = nameTable(family);
    hb_face_builder_add_table(builder, HB_TAG('n', 'a', 'm', 'e'), name);
    hb_blob_destroy(name);
    hb_blob_t* bytes = hb_face_reference_blob(builder);
    unsigned length = 0;
    const char* data = hb_blob_get_data(bytes, &length);
    const fs::path partial = out.string() + ".part";
    bool ok = false;
    if (FILE* f = std::fopen(partial.c_str(), "wb")) {
        ok = std::fwrite(data, 1, length, f) == length;
        ok = std::fclose(f) == 0 && ok;
    }
    hb_blob_destroy(bytes);
    hb_face_destroy(builder);
    hb_face_destroy(cut);
    if (ok) fs::rename(partial, out);
    return ok && length > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: icon_font_subset FULL_FONT_DIR OUT_DIR SOURCE_DIR...\n";
        return 2;
    }
    const fs::path fullDir = argv[1];
    const fs::path outDir = argv[2];
    std::vector<fs::path> roots(argv + 3, argv + argc);
    fs::create_directories(outDir);
    std::ostringstream table;
    if (fs::exists(fullDir / quorvane::kIconFontStyles[2].fullFile)) {
        const std::set<std::string> literals = literalsUnder(roots);
        for (const IconFontStyle& style : quorvane::kIconFontStyles) {
            Font full(fullDir / style.fullFile);
            if (!full.face) {
                std::cerr << "icon_font_subset: cannot read " << (fullDir / style.fullFile) << "\n";
                return 1;
            }
            std::set<hb_codepoint_t> points;
            for (const std::string& literal : literals) {
                const auto [of, glyph] = quorvane::iconFontStyleOf(literal);
                if (&of != &style) continue;
                if (auto cp = full.pointOf(glyph)) {
                    points.insert(*cp);
                    table << literal << '\t' << std::hex << *cp << std::dec << '\n';
                }
            }
            if (!writeCut(full, points, style.bundledFamily, outDir / style.bundledFile)) {
                std::cerr << "icon_font_subset: cannot cut " << style.fullFile << "\n";
                return 1;
            }
        }
    }
    const fs::path tablePath = outDir / quorvane::kBundledIconTable;
    std::ofstream out(tablePath.string() + ".part", std::ios::binary | std::ios::trunc);
    out << table.str();
    out.close();
    if (!out) return 1;
    fs::rename(tablePath.string() + ".part", tablePath);
    return 0;
}
