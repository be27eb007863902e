#include "app/utils/bulk_invite_parser.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "app/utils/regex.h"
#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

enum class Column { email, firstName, lastName, fullName, memberType, access };
// 254 UTF-16 units at most; a unit never takes more than three bytes.
constexpr std::size_t kLongestAddressBytes = 3 * 254;
constexpr std::size_t kColumns = 6;

const Regex& angleAddressPattern() {
    static const Regex pattern("[^,;<>]*<([^<>]+)>");
    return pattern;
}

const Regex& bracketedPattern() {
    static const Regex pattern("<([^<>]+)>");
    return pattern;
}

const Regex& addressSeparatorPattern() {
    static const Regex pattern("[\\s,;]+");
    return pattern;
}

const Regex& headerGapPattern() {
    static const Regex pattern("[\\s_-]+");
    return pattern;
}

const Regex& emailShapePattern() {
    static const Regex pattern("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$");
    return pattern;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The first of a few bytes in a text from `from` on. Sixteen bytes are
// compared at once, so a long run holding none goes at memchr's pace in a
// single pass, however many bytes are sought; a block that holds one tells
// where at once.
class NextOf {
public:
    NextOf(std::string_view text, std::string_view bytes) : text_(text), bytes_(bytes) {}

    std::size_t from(std::size_t at) const {
        using Block = unsigned char __attribute__((vector_size(16)));
        const char* p = text_.data();
        const std::size_t n = text_.size();
        std::size_t i = at;
        for (; i + 16 <= n; i += 16) {
            Block block;
            std::memcpy(&block, p + i, sizeof block);
            Block hit = block == static_cast<unsigned char>(bytes_[0]);
            for (std::size_t k = 1; k < bytes_.size(); ++k) hit |= block == static_cast<unsigned char>(bytes_[k]);
            std::uint64_t halves[2];
            std::memcpy(halves, &hit, sizeof halves);
            // A matching lane is all ones; the first lane is the lowest byte.
            if (halves[0]) return i + static_cast<std::size_t>(__builtin_ctzll(halves[0])) / 8;
            if (halves[1]) return i + 8 + static_cast<std::size_t>(__builtin_ctzll(halves[1])) / 8;
        }
        for (; i < n; ++i)
            for (char b : bytes_)
                if (p[i] == b) return i;
        return std::string_view::npos;
    }

private:
    std::string_view text_;
    std::string_view bytes_;
};

bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Pasted lists and exported files are almost always plain ASCII: their
// text takes the quick road, anything else the Unicode rules.
bool isAscii(std::string_view text) {
    const char* p = text.data();
    std::size_t i = 0;
    for (; i + 32 <= text.size(); i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, p + i, sizeof w);
        if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ULL) return false;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

std::string_view trimmedView(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isAsciiSpace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && isAsciiSpace(static_cast<unsigned char>(text[end - 1]))) --end;
    text = text.substr(begin, end - begin);
    // A blank outside ASCII may stand at either edge; trimming only drops
    // edges, so its result is found in the text.
    if (!text.empty() && (static_cast<unsigned char>(text.front()) >= 0x80 ||
                          static_cast<unsigned char>(text.back()) >= 0x80)) {
        const std::string t = text::trim(text);
        const std::size_t at = text.find(t);
        return at == std::string_view::npos ? text : text.substr(at, t.size());
    }
    return text;
}

std::string trimmed(std::string_view text) { return std::string(trimmedView(text)); }

bool blank(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return text::isBlank(text);
        if (!isAsciiSpace(c)) return false;
    }
    return true;
}

void lowerInPlace(std::string& text) {
    // One pass lowers ASCII letters and notes any other byte; the Unicode
    // rules then lower the rest, which the first pass left as it was.
    unsigned char high = 0;
    for (char& c : text) {
        high |= static_cast<unsigned char>(c) & 0x80;
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (high) text = text::toLower(text);
}

std::string lowered(std::string_view text) {
    std::string out(text);
    lowerInPlace(out);
    return out;
}

bool startsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerPrefix[i]) return false;
    }
    return true;
}

std::optional<std::string> present(std::string_view text) {
    const std::string_view t = trimmedView(text);
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

// The cells of one line as views: into the line when it holds no quote,
// else into `owned`, which the quoted splitter fills.
void splitCells(std::string_view line, std::vector<std::string_view>& cells, std::vector<std::string>& owned) {
    cells.clear();
    // Separators and quotes in one search: a quote anywhere sends the line
    // to the quoting splitter.
    NextOf separator(line, ",;\t\"");
    std::size_t from = 0;
    while (true) {
        const std::size_t end = separator.from(from);
        if (end == std::string_view::npos) {
            cells.push_back(trimmedView(line.substr(from)));
            return;
        }
        if (line[end] == '"') break;
        cells.push_back(trimmedView(line.substr(from, end - from)));
        from = end + 1;
    }
    cells.clear();
    owned = splitCsvLine(line);
    for (const std::string& c : owned) cells.emplace_back(c);
}

std::vector<std::string_view> linesOf(std::string_view text) {
    // A spreadsheet's export may begin with a byte-order mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string_view> lines;
    NextOf lineEnd(text, "\r\n");
    std::size_t from = 0;
    while (true) {
        const std::size_t end = lineEnd.from(from);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(from));
            return lines;
        }
        lines.emplace_back(text.substr(from, end - from));
        from = end + 1;
        if (text[end] == '\r' && from < text.size() && text[from] == '\n') ++from;
    }
}

std::optional<Column> columnForHeader(std::string_view cell) {
    // No header text has more than 14 letters besides its gaps.
    std::size_t letters = 0;
    for (unsigned char c : cell)
        if (!isAsciiSpace(c) && c != '_' && c != '-' && ++letters > 16) return std::nullopt;
    const std::string key = headerGapPattern().replaceAll(lowered(trimmed(cell)), " ");
    struct Names {
        Column column;
        std::vector<const char*> names;
    };
    static const std::array<Names, kColumns> table{{
        {Column::email, {"email", "e mail", "email address", "e mail address"}},
        {Column::firstName, {"first name", "firstname", "first", "given name"}},
        {Column::lastName, {"last name", "lastname", "last", "surname", "family name"}},
        {Column::fullName, {"name", "full name", "fullname"}},
        {Column::memberType, {"member type", "membertype", "type", "role", "position", "member role"}},
        {Column::access, {"access", "access level", "permission", "permissions", "space role"}},
    }};
    for (const Names& n : table)
        for (const char* name : n.names)
            if (key == name) return n.column;
    return std::nullopt;
}

struct Names {
    std::optional<std::string> first;
    std::optional<std::string> last;
};

Names splitFullName(std::string_view fullName) {
    const std::string name = trimmed(fullName);
    if (name.empty()) return {};
    if (const auto comma = name.find(','); comma != std::string::npos)
        return {present(std::string_view(name).substr(comma + 1)), present(std::string_view(name).substr(0, comma))};
    const auto blank = name.find_last_of(' ');
    if (blank == std::string::npos) return {name, std::nullopt};
    return {present(std::string_view(name).substr(0, blank)), present(std::string_view(name).substr(blank + 1))};
}

using Cell = std::optional<std::string_view>;

// Type and access texts repeat down a column: each distinct text is read
// once per paste.
class KindMemo {
public:
    std::optional<MemberTypeCopy> memberType(Cell text) { return text ? entry(*text).memberType : std::nullopt; }
    std::optional<std::string> access(Cell text) { return text ? entry(*text).access : std::nullopt; }

private:
    struct Entry {
        std::string text;
        std::optional<MemberTypeCopy> memberType;
        std::optional<std::string> access;
    };

    const Entry& entry(std::string_view text) {
        for (const Entry& e : entries_)
            if (e.text == text) return e;
        Entry e{std::string(text), parseBulkMemberType(text), parseBulkAccess(text)};
        if (entries_.size() < 32) return entries_.emplace_back(std::move(e));
        spare_ = std::move(e);
        return spare_;
    }

    std::vector<Entry> entries_;
    Entry spare_;
};

BulkInviteDraftRow rowFrom(KindMemo& memo, std::string_view email, Cell firstName = std::nullopt, Cell lastName = std::nullopt,
                           Cell fullName = std::nullopt, Cell memberTypeText = std::nullopt,
                           Cell accessText = std::nullopt) {
    BulkInviteDraftRow row;
    row.firstName = firstName ? present(*firstName) : std::nullopt;
    row.lastName = lastName ? present(*lastName) : std::nullopt;
    if (!row.firstName && !row.lastName && fullName) {
        Names names = splitFullName(*fullName);
        row.firstName = std::move(names.first);
        row.lastName = std::move(names.last);
    }
    Cell typeText;
    if (memberTypeText)
        if (const std::string_view t = trimmedView(*memberTypeText); !t.empty()) typeText = t;
    row.memberType = memo.memberType(typeText);
    row.access = memo.access(accessText);
    if (typeText && !row.memberType) {
        if (auto access = memo.access(*typeText); access && !row.access)
            row.access = std::move(access);
        else
            row.memberTypeText = std::string(*typeText);
    }
    // A member type written in the access column.
    if (!row.memberType && !row.access && accessText) row.memberType = memo.memberType(accessText);
    row.raw = trimmed(email);
    row.email = normalizeInviteEmail(row.raw);
    return row;
}

// Cells and their backing, kept across lines so a line costs no allocation.
struct LineCells {
    std::vector<std::string_view> all;
    std::vector<std::string_view> nonEmpty;
    std::vector<std::string> owned;

    void split(std::string_view line) {
        splitCells(line, all, owned);
        nonEmpty.clear();
        for (std::string_view c : all)
            if (!c.empty()) nonEmpty.push_back(c);
    }
};

bool mixesAddressesAndText(const std::vector<std::string_view>& cells) {
    std::size_t nonEmpty = 0;
    bool withAt = false, withoutAt = false;
    for (std::string_view c : cells) {
        if (c.empty()) continue;
        ++nonEmpty;
        (contains(c, "@") ? withAt : withoutAt) = true;
    }
    return nonEmpty >= 2 && withAt && withoutAt;
}

// `firstCells` are the cells of line `first`, the first line not blank.
bool looksLikeHeaderlessCsv(const std::vector<std::string_view>& lines, std::size_t first,
                            const std::vector<std::string_view>& firstCells) {
    if (mixesAddressesAndText(firstCells)) return true;
    LineCells cells;
    for (std::size_t l = first + 1; l < lines.size(); ++l) {
        if (blank(lines[l])) continue;
        cells.split(lines[l]);
        if (mixesAddressesAndText(cells.all)) return true;
    }
    return false;
}

std::vector<BulkInviteDraftRow> parseWithHeader(const std::vector<std::string_view>& lines, std::size_t headerAt,
                                                const std::vector<std::optional<Column>>& header) {
    std::array<std::optional<std::size_t>, kColumns> position;
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] && !position[static_cast<std::size_t>(*header[i])]) position[static_cast<std::size_t>(*header[i])] = i;
    std::vector<BulkInviteDraftRow> rows;
    rows.reserve(lines.size() - headerAt);
    LineCells cells;
    KindMemo memo;
    for (std::size_t l = headerAt + 1; l < lines.size(); ++l) {
        if (blank(lines[l])) continue;
        cells.split(lines[l]);
        auto cell = [&](Column c) -> Cell {
            const auto at = position[static_cast<std::size_t>(c)];
            if (!at || *at >= cells.all.size()) return std::nullopt;
            return cells.all[*at];
        };
        const std::string_view email = cell(Column::email).value_or(std::string_view());
        if (email.empty() && cells.nonEmpty.empty()) continue;
        rows.push_back(rowFrom(memo, email, cell(Column::firstName), cell(Column::lastName), cell(Column::fullName),
                               cell(Column::memberType), cell(Column::access)));
    }
    return rows;
}

std::vector<BulkInviteDraftRow> parseHeaderless(const std::vector<std::string_view>& lines) {
    std::vector<BulkInviteDraftRow> rows;
    rows.reserve(lines.size());
    LineCells line;
    KindMemo memo;
    std::vector<std::string_view> names;
    for (std::string_view text : lines) {
        if (blank(text)) continue;
        line.split(text);
        const std::vector<std::string_view>& cells = line.nonEmpty;
        std::optional<std::size_t> emailAt;
        for (std::size_t i = 0; i < cells.size() && !emailAt; ++i)
            if (contains(cells[i], "@")) emailAt = i;
        if (!emailAt && !cells.empty()) emailAt = 0;
        Cell access, memberType;
        names.clear();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (emailAt && i == *emailAt) continue;
            if (!access && memo.access(cells[i]))
                access = cells[i];
            else if (!memberType && memo.memberType(cells[i]))
                memberType = cells[i];
            else
                names.push_back(cells[i]);
        }
        std::string joinedLast;
        Cell first, last, full;
        if (names.size() >= 2) {
            first = names.front();
            for (std::size_t i = 1; i < names.size(); ++i) {
                if (i > 1) joinedLast += ' ';
                joinedLast += names[i];
            }
            last = joinedLast;
        } else if (names.size() == 1) {
            full = names.front();
        }
        rows.push_back(rowFrom(memo, emailAt ? cells[*emailAt] : std::string_view(), first, last, full, memberType, access));
    }
    return rows;
}

std::vector<BulkInviteDraftRow> parseAddressList(const std::vector<std::string_view>& lines) {
    std::vector<BulkInviteDraftRow> rows;
    KindMemo memo;
    for (std::string_view line : lines) {
        // A display name before an address in angle brackets is dropped.
        // Without a "<" that a ">" follows there is nothing to match.
        const std::size_t open = line.find('<');
        const bool bracketed = open != std::string::npos && line.find('>', open) != std::string::npos;
        std::string replaced;
        if (bracketed)
            replaced = angleAddressPattern().replaceAll(line, [](std::string_view subject, const Regex::Match& m) {
                return " " + std::string(m.group(subject, 1)) + " ";
            });
        const std::string_view plain = bracketed ? std::string_view(replaced) : line;
        auto take = [&](std::string_view piece) {
            if (!blank(piece)) rows.push_back(rowFrom(memo, piece));
        };
        if (isAscii(plain)) {
            NextOf separator(plain, " \t\n\v\f\r,;");
            std::size_t from = 0;
            while (from < plain.size()) {
                const std::size_t end = separator.from(from);
                if (end == std::string::npos) {
                    take(plain.substr(from));
                    break;
                }
                take(plain.substr(from, end - from));
                from = end + 1;
            }
            continue;
        }
        std::size_t from = 0;
        while (from <= plain.size()) {
            const auto gap = addressSeparatorPattern().search(plain, from);
            if (!gap) {
                take(plain.substr(from));
                break;
            }
            take(plain.substr(from, gap->begin - from));
            from = gap->end;
        }
    }
    return rows;
}

}  // namespace

std::vector<std::string> splitCsvLine(std::string_view line) {
    std::vector<std::string> cells;
    if (line.find('"') == std::string_view::npos) {
        std::vector<std::string_view> views;
        splitCells(line, views, cells);
        cells.assign(views.begin(), views.end());
        return cells;
    }
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',' || c == ';' || c == '\t') {
            cells.push_back(trimmed(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.push_back(trimmed(cell));
    return cells;
}

std::vector<BulkInviteDraftRow> parseBulkInviteInput(std::string_view input) {
    const std::vector<std::string_view> lines = linesOf(input);
    std::optional<std::size_t> headerAt;
    for (std::size_t i = 0; i < lines.size() && !headerAt; ++i)
        if (!blank(lines[i])) headerAt = i;
    if (!headerAt) return {};
    std::vector<std::optional<Column>> header;
    bool hasEmail = false;
    std::vector<std::string_view> headerCells;
    std::vector<std::string> owned;
    splitCells(lines[*headerAt], headerCells, owned);
    for (std::string_view cell : headerCells) {
        header.push_back(columnForHeader(cell));
        hasEmail = hasEmail || header.back() == Column::email;
    }
    if (hasEmail) return parseWithHeader(lines, *headerAt, header);
    if (looksLikeHeaderlessCsv(lines, *headerAt, headerCells)) return parseHeaderless(lines);
    return parseAddressList(lines);
}

std::string normalizeInviteEmail(std::string_view input) {
    std::string_view email = trimmedView(input);
    if (const auto open = email.find('<'); open != std::string::npos && email.find('>', open) != std::string::npos)
        if (auto m = bracketedPattern().search(email)) email = trimmedView(m->group(email, 1));
    if (startsWithNoCase(email, "mailto:")) email.remove_prefix(7);
    // Longer than any address can be: nothing to lower, and the row keeps
    // its text as given.
    if (email.size() > kLongestAddressBytes) return {};
    std::string out(email);
    lowerInPlace(out);
    return out;
}

bool isValidInviteEmail(std::string_view email) {
    if (email.size() > kLongestAddressBytes) return false;
    auto byPattern = [&] { return text::utf16Length(email) <= 254 && emailShapePattern().found(email); };
    // The same shape by hand, in one pass for plain ASCII: one "@" with text
    // before it, no blanks, and a dot after it with text on both sides.
    std::size_t at = std::string_view::npos;
    bool blanks = false, twice = false;
    for (std::size_t i = 0; i < email.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(email[i]);
        if (c >= 0x80) return byPattern();
        if (c == '@') {
            twice = twice || at != std::string_view::npos;
            at = i;
        }
        blanks = blanks || isAsciiSpace(c);
    }
    if (email.size() > 254 || blanks || twice || at == 0 || at == std::string_view::npos) return false;
    const std::string_view domain = email.substr(at + 1);
    for (std::size_t i = 1; i + 1 < domain.size(); ++i)
        if (domain[i] == '.') return true;
    return false;
}

std::optional<std::string> parseBulkAccess(std::optional<std::string_view> input) {
    if (!input) return std::nullopt;
    const std::string_view given = trimmedView(*input);
    if (given.empty() || given.size() > 13) return std::nullopt;
    const std::string t = lowered(given);
    if (t == "admin" || t == "administrator") return "admin";
    if (t == "member") return "member";
    return std::nullopt;
}

std::optional<MemberTypeCopy> parseBulkMemberType(std::optional<std::string_view> input) {
    if (!input) return std::nullopt;
    const std::string t = lowered(trimmedView(*input));
    if (t.empty()) return std::nullopt;
    std::string code = t;
    for (char& c : code)
        if (c == ' ') c = '_';
    for (MemberTypeCopy type : MemberTypeCopy::values())
        if (type.code() == code) return type;
    if (contains(t, "faculty") || contains(t, "professor") || contains(t, "instructor") || t == "dean")
        return MemberTypeCopy::faculty;
    if (contains(t, "resident")) return MemberTypeCopy::dentalResident;
    if (contains(t, "student")) return MemberTypeCopy::dentalStudent;
    if (contains(t, "staff") || contains(t, "assistant")) return MemberTypeCopy::dentalStaff;
    if (contains(t, "dentist")) return MemberTypeCopy::dentist;
    return std::nullopt;
}

std::optional<std::string> inviteEmailDomain(std::string_view email) {
    const auto at = email.rfind('@');
    if (at == std::string_view::npos || at + 1 == email.size()) return std::nullopt;
    return lowered(email.substr(at + 1));
}

namespace {

// Addresses by the places of their texts (`textAt` gives the text at a
// place): open addressing in a table at most four fifths full, each slot
// holding a place and part of the hash, so a look-up allocates nothing and
// an address hashed once serves every table.
template <class TextAt>
class AddressTable {
public:
    AddressTable(std::size_t most, TextAt textAt) : textAt_(std::move(textAt)) {
        std::size_t size = 16;
        while (size * 4 < most * 5) size <<= 1;
        slots_.resize(size);
        mask_ = size - 1;
    }
    static std::size_t hashOf(std::string_view address) { return std::hash<std::string_view>{}(address); }
    bool contains(std::string_view address, std::size_t hash) const { return slots_[find(address, hash)].place != 0; }
    // Notes the address at `place`; false when it was there already.
    bool insert(std::size_t place, std::string_view address, std::size_t hash) {
        Slot& slot = slots_[find(address, hash)];
        if (slot.place != 0) return false;
        slot = {static_cast<std::uint32_t>(place + 1), tagOf(hash)};
        return true;
    }

private:
    struct Slot {
        // The text's place plus one; 0 for none.
        std::uint32_t place = 0;
        std::uint32_t tag = 0;
    };
    static std::uint32_t tagOf(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
    // The slot holding the address, or the free one where it would go.
    std::size_t find(std::string_view address, std::size_t hash) const {
        const std::uint32_t tag = tagOf(hash);
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.place == 0 || (slot.tag == tag && textAt_(slot.place - 1) == address)) return i;
        }
    }

    TextAt textAt_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// Given addresses trimmed and lower-cased, each once.
class GivenAddresses {
public:
    explicit GivenAddresses(const std::unordered_set<std::string>& emails)
        : table_(emails.size(), TextAt{&texts_}) {
        texts_.reserve(emails.size());
        for (const std::string& e : emails) {
            std::string t = lowered(trimmedView(e));
            const std::size_t hash = Table::hashOf(t);
            texts_.push_back(std::move(t));
            if (!table_.insert(texts_.size() - 1, texts_.back(), hash)) texts_.pop_back();
        }
    }
    bool contains(std::string_view address, std::size_t hash) const {
        return !texts_.empty() && table_.contains(address, hash);
    }

private:
    struct TextAt {
        const std::vector<std::string>* texts;
        std::string_view operator()(std::size_t place) const { return (*texts)[place]; }
    };
    using Table = AddressTable<TextAt>;
    std::vector<std::string> texts_;
    Table table_;
};

// The domains as compared: lower-cased, without an "@", blanks dropped.
std::vector<std::string> wantedDomains(const std::vector<std::string>& domains) {
    std::vector<std::string> wanted;
    for (const std::string& d : domains) {
        std::string t = lowered(trimmedView(d));
        if (t.empty()) continue;
        if (const auto at = t.find('@'); at != std::string::npos) t.erase(at, 1);
        wanted.push_back(std::move(t));
    }
    return wanted;
}

bool onWantedDomain(std::string_view email, const std::vector<std::string>& wanted) {
    if (wanted.empty()) return true;
    const auto at = email.rfind('@');
    if (at == std::string_view::npos || at + 1 == email.size()) return false;
    const std::string_view given = email.substr(at + 1);
    // Plain ASCII, as nearly every address is, is compared as it stands.
    std::string lower;
    std::string_view domain = given;
    for (const char c : given) {
        if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z')) {
            lower = lowered(given);
            domain = lower;
            break;
        }
    }
    for (const std::string& d : wanted) {
        if (domain == d) return true;
        if (domain.size() > d.size() + 1 && domain.ends_with(d) && domain[domain.size() - d.size() - 1] == '.')
            return true;
    }
    return false;
}

}  // namespace

bool isInviteEmailOnDomain(std::string_view email, const std::vector<std::string>& domains) {
    return onWantedDomain(email, wantedDomains(domains));
}

std::vector<BulkInvitePreviewRow> buildBulkInvitePreview(const std::vector<std::string>& allowedDomains,
                                                         const std::vector<MemberTypeCopy>& offeredTypes,
                                                         const std::string& defaultAccess,
                                                         std::optional<MemberTypeCopy> defaultMemberType,
                                                         bool isCourseSpace, bool isSchoolSpace,
                                                         const std::unordered_set<std::string>& memberEmails,
                                                         const std::unordered_set<std::string>& pendingEmails,
                                                         std::vector<BulkInviteDraftRow> rows) {
    const GivenAddresses members(memberEmails), pending(pendingEmails);
    const std::vector<std::string> wanted = wantedDomains(allowedDomains);
    std::vector<BulkInvitePreviewRow> out;
    out.reserve(rows.size());
    auto emailAt = [&out](std::size_t place) -> std::string_view { return out[place].draft.email; };
    AddressTable<decltype(emailAt)> seen(rows.size(), emailAt);
    for (BulkInviteDraftRow& given : rows) {
        // Judged in place, where the earlier rows' addresses are looked up.
        BulkInvitePreviewRow& row = out.emplace_back(std::move(given));
        const BulkInviteDraftRow& draft = row.draft;
        row.memberType = draft.memberType ? draft.memberType : defaultMemberType;
        const bool faculty = row.memberType == MemberTypeCopy::faculty;
        if (draft.access) {
            row.access = *draft.access;
            row.accessSource = BulkInviteAccessSource::row;
        } else if (faculty && isCourseSpace) {
            row.access = "admin";
            row.accessSource = BulkInviteAccessSource::courseFaculty;
        } else if (faculty && isSchoolSpace) {
            row.access = "member";
            row.accessSource = BulkInviteAccessSource::schoolFaculty;
        } else {
            row.access = defaultAccess;
            row.accessSource = BulkInviteAccessSource::sheetDefault;
        }
        const bool valid = isValidInviteEmail(draft.email);
        const std::size_t hash = valid ? AddressTable<decltype(emailAt)>::hashOf(draft.email) : 0;
        if (!valid) {
            row.issue = BulkInviteRowIssue::invalidEmail;
        } else if (!seen.insert(out.size() - 1, draft.email, hash)) {
            row.issue = BulkInviteRowIssue::duplicate;
        } else if (members.contains(draft.email, hash)) {
            row.issue = BulkInviteRowIssue::alreadyMember;
        } else if (pending.contains(draft.email, hash)) {
            row.issue = BulkInviteRowIssue::alreadyInvited;
        } else if (draft.memberTypeText) {
            row.issue = BulkInviteRowIssue::unsupportedMemberType;
        } else if (row.memberType) {
            bool offered = false;
            for (MemberTypeCopy t : offeredTypes) offered = offered || t == *row.memberType;
            if (!offered) row.issue = BulkInviteRowIssue::unsupportedMemberType;
        }
        row.offDomain = valid && !onWantedDomain(draft.email, wanted);
    }
    return out;
}

}  // namespace quorvane
