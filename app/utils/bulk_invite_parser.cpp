#include "app/utils/bulk_invite_parser.h"

#include <array>
#include <cstddef>
#include <utility>

#include "app/utils/regex.h"
#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

enum class Column { email, firstName, lastName, fullName, memberType, access };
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

// Pasted lists and exported files are almost always plain ASCII: their
// text takes the quick road, anything else the Unicode rules.
bool isAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string trimmed(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isAsciiSpace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && isAsciiSpace(static_cast<unsigned char>(text[end - 1]))) --end;
    text = text.substr(begin, end - begin);
    // A blank outside ASCII may stand at either edge.
    if (!text.empty() && (static_cast<unsigned char>(text.front()) >= 0x80 ||
                          static_cast<unsigned char>(text.back()) >= 0x80))
        return text::trim(text);
    return std::string(text);
}

bool blank(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return text::isBlank(text);
        if (!isAsciiSpace(c)) return false;
    }
    return true;
}

std::string lowered(std::string_view text) {
    if (!isAscii(text)) return text::toLower(text);
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<std::string> present(std::string_view text) {
    std::string t = trimmed(text);
    if (t.empty()) return std::nullopt;
    return t;
}

std::vector<std::string_view> linesOf(std::string_view text) {
    // A spreadsheet's export may begin with a byte-order mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (true) {
        const std::size_t end = text.find_first_of("\r\n", from);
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

BulkInviteDraftRow rowFrom(std::string_view email, std::optional<std::string> firstName = std::nullopt,
                           std::optional<std::string> lastName = std::nullopt,
                           std::optional<std::string> fullName = std::nullopt,
                           std::optional<std::string> memberTypeText = std::nullopt,
                           std::optional<std::string> accessText = std::nullopt) {
    BulkInviteDraftRow row;
    row.firstName = firstName ? present(*firstName) : std::nullopt;
    row.lastName = lastName ? present(*lastName) : std::nullopt;
    if (!row.firstName && !row.lastName && fullName) {
        Names names = splitFullName(*fullName);
        row.firstName = std::move(names.first);
        row.lastName = std::move(names.last);
    }
    const std::optional<std::string> typeText = memberTypeText ? present(*memberTypeText) : std::nullopt;
    row.memberType = parseBulkMemberType(typeText);
    row.access = parseBulkAccess(accessText);
    if (typeText && !row.memberType) {
        if (auto access = parseBulkAccess(*typeText); access && !row.access)
            row.access = std::move(access);
        else
            row.memberTypeText = typeText;
    }
    // A member type written in the access column.
    if (!row.memberType && !row.access && accessText) row.memberType = parseBulkMemberType(accessText);
    row.raw = trimmed(email);
    row.email = normalizeInviteEmail(row.raw);
    return row;
}

std::vector<std::string> nonEmptyCells(std::string_view line) {
    std::vector<std::string> cells;
    for (std::string& c : splitCsvLine(line))
        if (!c.empty()) cells.push_back(std::move(c));
    return cells;
}

bool looksLikeHeaderlessCsv(const std::vector<std::string_view>& lines) {
    for (std::string_view line : lines) {
        if (blank(line)) continue;
        const std::vector<std::string> cells = nonEmptyCells(line);
        if (cells.size() < 2) continue;
        bool withAt = false, withoutAt = false;
        for (const std::string& c : cells) (contains(c, "@") ? withAt : withoutAt) = true;
        if (withAt && withoutAt) return true;
    }
    return false;
}

std::vector<BulkInviteDraftRow> parseWithHeader(const std::vector<std::string_view>& lines, std::size_t headerAt,
                                                const std::vector<std::optional<Column>>& header) {
    std::array<std::optional<std::size_t>, kColumns> position;
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] && !position[static_cast<std::size_t>(*header[i])]) position[static_cast<std::size_t>(*header[i])] = i;
    std::vector<BulkInviteDraftRow> rows;
    for (std::size_t l = headerAt + 1; l < lines.size(); ++l) {
        if (blank(lines[l])) continue;
        const std::vector<std::string> cells = splitCsvLine(lines[l]);
        auto cell = [&](Column c) -> std::optional<std::string> {
            const auto at = position[static_cast<std::size_t>(c)];
            if (!at || *at >= cells.size()) return std::nullopt;
            return cells[*at];
        };
        const std::string email = cell(Column::email).value_or("");
        if (email.empty()) {
            bool any = false;
            for (const std::string& c : cells) any = any || !c.empty();
            if (!any) continue;
        }
        rows.push_back(rowFrom(email, cell(Column::firstName), cell(Column::lastName), cell(Column::fullName),
                               cell(Column::memberType), cell(Column::access)));
    }
    return rows;
}

std::vector<BulkInviteDraftRow> parseHeaderless(const std::vector<std::string_view>& lines) {
    std::vector<BulkInviteDraftRow> rows;
    for (std::string_view line : lines) {
        if (blank(line)) continue;
        const std::vector<std::string> cells = nonEmptyCells(line);
        std::optional<std::size_t> emailAt;
        for (std::size_t i = 0; i < cells.size() && !emailAt; ++i)
            if (contains(cells[i], "@")) emailAt = i;
        if (!emailAt && !cells.empty()) emailAt = 0;
        std::optional<std::string> access, memberType;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (emailAt && i == *emailAt) continue;
            if (!access && parseBulkAccess(cells[i]))
                access = cells[i];
            else if (!memberType && parseBulkMemberType(cells[i]))
                memberType = cells[i];
            else
                names.push_back(cells[i]);
        }
        std::optional<std::string> first, last, full;
        if (names.size() >= 2) {
            first = names.front();
            last = text::join(std::vector<std::string>(names.begin() + 1, names.end()), " ");
        } else if (names.size() == 1) {
            full = names.front();
        }
        rows.push_back(rowFrom(emailAt ? std::string_view(cells[*emailAt]) : std::string_view(), first, last, full,
                               memberType, access));
    }
    return rows;
}

std::vector<BulkInviteDraftRow> parseAddressList(const std::vector<std::string_view>& lines) {
    std::vector<BulkInviteDraftRow> rows;
    for (std::string_view line : lines) {
        // A display name before an address in angle brackets is dropped.
        // Without a "<" that a ">" follows there is nothing to match.
        const std::size_t open = line.find('<');
        const bool bracketed = open != std::string::npos && line.find('>', open) != std::string::npos;
        const std::string plain =
            !bracketed ? std::string(line) : angleAddressPattern().replaceAll(line,
                                                         [](std::string_view subject, const Regex::Match& m) {
                                                             return " " + std::string(m.group(subject, 1)) + " ";
                                                         });
        auto take = [&](std::string_view piece) {
            if (!blank(piece)) rows.push_back(rowFrom(piece));
        };
        if (isAscii(plain)) {
            std::size_t from = 0;
            while (from < plain.size()) {
                const std::size_t end = plain.find_first_of(" \t\n\v\f\r,;", from);
                if (end == std::string::npos) {
                    take(std::string_view(plain).substr(from));
                    break;
                }
                take(std::string_view(plain).substr(from, end - from));
                from = end + 1;
            }
            continue;
        }
        std::size_t from = 0;
        while (from <= plain.size()) {
            const auto gap = addressSeparatorPattern().search(plain, from);
            if (!gap) {
                take(std::string_view(plain).substr(from));
                break;
            }
            take(std::string_view(plain).substr(from, gap->begin - from));
            from = gap->end;
        }
    }
    return rows;
}

}  // namespace

std::vector<std::string> splitCsvLine(std::string_view line) {
    std::vector<std::string> cells;
    if (line.find('"') == std::string_view::npos) {
        std::size_t from = 0;
        while (true) {
            const std::size_t end = line.find_first_of(",;\t", from);
            if (end == std::string_view::npos) {
                cells.push_back(trimmed(line.substr(from)));
                return cells;
            }
            cells.push_back(trimmed(line.substr(from, end - from)));
            from = end + 1;
        }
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
    for (const std::string& cell : splitCsvLine(lines[*headerAt])) {
        header.push_back(columnForHeader(cell));
        hasEmail = hasEmail || header.back() == Column::email;
    }
    if (hasEmail) return parseWithHeader(lines, *headerAt, header);
    if (looksLikeHeaderlessCsv(lines)) return parseHeaderless(lines);
    return parseAddressList(lines);
}

std::string normalizeInviteEmail(std::string_view input) {
    std::string email = trimmed(input);
    if (const auto open = email.find('<'); open != std::string::npos && email.find('>', open) != std::string::npos)
        if (auto m = bracketedPattern().search(email)) email = trimmed(m->group(email, 1));
    if (email.size() >= 7 && lowered(email.substr(0, 7)) == "mailto:") email.erase(0, 7);
    return lowered(email);
}

bool isValidInviteEmail(std::string_view email) {
    // 254 UTF-16 units at most; a unit never takes more than three bytes.
    if (email.size() > 3 * 254) return false;
    if (!isAscii(email)) return text::utf16Length(email) <= 254 && emailShapePattern().found(email);
    if (email.size() > 254) return false;
    // The same shape by hand: one "@" with text before it, no blanks, and a
    // dot after it with text on both sides.
    const std::size_t at = email.find('@');
    if (at == 0 || at == std::string_view::npos || email.find('@', at + 1) != std::string_view::npos) return false;
    for (unsigned char c : email)
        if (isAsciiSpace(c)) return false;
    const std::string_view domain = email.substr(at + 1);
    for (std::size_t i = 1; i + 1 < domain.size(); ++i)
        if (domain[i] == '.') return true;
    return false;
}

std::optional<std::string> parseBulkAccess(std::optional<std::string_view> input) {
    if (!input) return std::nullopt;
    const std::string t = lowered(trimmed(*input));
    if (t == "admin" || t == "administrator") return "admin";
    if (t == "member") return "member";
    return std::nullopt;
}

std::optional<MemberTypeCopy> parseBulkMemberType(std::optional<std::string_view> input) {
    if (!input) return std::nullopt;
    const std::string t = lowered(trimmed(*input));
    if (t.empty()) return std::nullopt;
    std::string code = t;
    for (char& c : code)
        if (c == ' ') c = '_';
    if (auto known = MemberTypeCopy::fromCode(code)) return known;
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

bool isInviteEmailOnDomain(std::string_view email, const std::vector<std::string>& domains) {
    std::vector<std::string> wanted;
    for (const std::string& d : domains) {
        std::string t = lowered(trimmed(d));
        if (t.empty()) continue;
        if (const auto at = t.find('@'); at != std::string::npos) t.erase(at, 1);
        wanted.push_back(std::move(t));
    }
    if (wanted.empty()) return true;
    const auto domain = inviteEmailDomain(email);
    if (!domain) return false;
    for (const std::string& d : wanted) {
        if (*domain == d) return true;
        if (domain->size() > d.size() + 1 && domain->compare(domain->size() - d.size(), d.size(), d) == 0 &&
            (*domain)[domain->size() - d.size() - 1] == '.')
            return true;
    }
    return false;
}

std::vector<BulkInvitePreviewRow> buildBulkInvitePreview(const std::vector<std::string>& allowedDomains,
                                                         const std::vector<MemberTypeCopy>& offeredTypes,
                                                         const std::string& defaultAccess,
                                                         std::optional<MemberTypeCopy> defaultMemberType,
                                                         bool isCourseSpace, bool isSchoolSpace,
                                                         const std::unordered_set<std::string>& memberEmails,
                                                         const std::unordered_set<std::string>& pendingEmails,
                                                         const std::vector<BulkInviteDraftRow>& rows) {
    auto normalised = [](const std::unordered_set<std::string>& emails) {
        std::unordered_set<std::string> out;
        for (const std::string& e : emails) out.insert(lowered(trimmed(e)));
        return out;
    };
    const std::unordered_set<std::string> members = normalised(memberEmails);
    const std::unordered_set<std::string> pending = normalised(pendingEmails);
    std::unordered_set<std::string> seen;
    seen.reserve(rows.size());
    std::vector<BulkInvitePreviewRow> out;
    out.reserve(rows.size());
    for (const BulkInviteDraftRow& draft : rows) {
        BulkInvitePreviewRow row;
        row.draft = draft;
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
        if (!valid) {
            row.issue = BulkInviteRowIssue::invalidEmail;
        } else if (!seen.insert(draft.email).second) {
            row.issue = BulkInviteRowIssue::duplicate;
        } else if (members.count(draft.email)) {
            row.issue = BulkInviteRowIssue::alreadyMember;
        } else if (pending.count(draft.email)) {
            row.issue = BulkInviteRowIssue::alreadyInvited;
        } else if (draft.memberTypeText) {
            row.issue = BulkInviteRowIssue::unsupportedMemberType;
        } else if (row.memberType) {
            bool offered = false;
            for (MemberTypeCopy t : offeredTypes) offered = offered || t == *row.memberType;
            if (!offered) row.issue = BulkInviteRowIssue::unsupportedMemberType;
        }
        row.offDomain = valid && !isInviteEmailOnDomain(draft.email, allowedDomains);
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace quorvane
