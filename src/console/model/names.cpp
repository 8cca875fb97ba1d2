/*
 * Turns a typed name into parts, a start and a full name by text alone. resolve_name takes off a
 * drive, looks at every remaining character, then cuts the rest at the separators; make_part
 * shapes each part, while "." and ".." are settled in the loop itself. The length is judged on the
 * finished parts, before the current folder is joined on. The first rule broken ends the work with
 * its error code.
 */
#include "console/model/names.h"

namespace kelu {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_wildcard(char c) { return c == '*' || c == '?'; }

// The byte is unsigned so that code page 437 letters from 128 up do not count as negative and fall
// below 32.
bool refused(unsigned char c) {
    if (c < 32) return true;
    switch (c) {
    case '"': case '+': case ',': case ':': case ';': case '<': case '=': case '>': case '[': case ']': case '|':
        return true;
    default:
        return false;
    }
}

char capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// One part by the 8 + 3 rule: a 9th character before any "." begins the extension,
// an extension keeps 3 characters. False when the rules refuse the part.
bool make_part(std::string_view raw, NamePart& part) {
    if (raw.front() == '.') return false;  // "." followed by more (".." is handled before)
    std::size_t name_length = 0;
    std::size_t extension_length = 0;
    bool in_extension = false;
    // Both forms grow together, so they keep the same length and one pop_back on each trims the
    // same character.
    auto put = [&](char c) {
        part.typed.push_back(c);
        part.capitals.push_back(capital(c));
    };
    for (char c : raw) {
        if (c == '.') {
            if (in_extension) return false;
            in_extension = true;
            put('.');
            continue;
        }
        // LONGFILENAME becomes LONGFILE.NAM: the N opens the extension and the last E is dropped.
        // A "." typed after that is a second one, so LONGFILENAME.TXT is refused.
        if (!in_extension && name_length == 8) {
            in_extension = true;
            put('.');
        }
        if (in_extension) {
            if (extension_length == 3) continue;
            ++extension_length;
        } else {
            ++name_length;
        }
        put(c);
    }
    if (part.typed.back() == '.') {  // "NAME." is NAME
        part.typed.pop_back();
        part.capitals.pop_back();
    }
    return true;
}

std::string parent_of(const std::string& dir) {
    std::size_t slash = dir.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return dir.substr(0, slash);
}

}  // namespace

std::string capitals(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = capital(c);
    return out;
}

std::string small_letters(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::variant<ResolvedName, ErrorCode> resolve_name(const Text& typed, const std::optional<std::string>& current_dir,
                                                   Wildcards wildcards) {
    std::string_view rest = typed;
    bool drive = false;
    if (rest.size() >= 2 && rest[1] == ':' && ((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= 'A' && rest[0] <= 'Z'))) {
        // A drive alone does not make the name absolute: C:X.TXT still starts from the current
        // folder.
        if (capital(rest[0]) != 'C') return ErrorCode::device_unavailable;
        rest.remove_prefix(2);
        drive = true;
    }
    bool absolute = !rest.empty() && is_separator(rest.front());
    // A current folder that was removed meanwhile has no path any more.
    if (!absolute && !current_dir) return ErrorCode::path_not_found;

    ResolvedName name;
    name.bare = !drive;
    for (char c : rest) {
        if (refused(static_cast<unsigned char>(c))) return ErrorCode::bad_file_name;
        if (is_wildcard(c)) {
            if (wildcards == Wildcards::refused) return ErrorCode::bad_file_name;
            name.wildcard = true;
        }
        if (is_separator(c)) name.bare = false;
    }

    if (absolute) rest.remove_prefix(1);
    std::size_t climbs = 0;
    for (;;) {
        std::size_t end = 0;
        while (end < rest.size() && !is_separator(rest[end])) ++end;
        std::string_view raw = rest.substr(0, end);
        // An empty part comes from an empty name, a doubled separator or one at the end, as in
        // DIR/.
        if (raw.empty()) return ErrorCode::bad_file_name;
        if (raw == "..") {
            // A ".." first takes back a part already typed, so A/../B is just B; with none left it
            // climbs, and ../../X gives two climbs. At the root it has no effect.
            if (!name.parts.empty())
                name.parts.pop_back();
            else if (!absolute)
                ++climbs;
        } else if (raw != ".") {
            NamePart part;
            if (!make_part(raw, part)) return ErrorCode::bad_file_name;
            name.parts.push_back(std::move(part));
        }
        if (end == rest.size()) break;
        rest.remove_prefix(end + 1);
    }
    if (name.parts.empty()) return ErrorCode::bad_file_name;

    // /DIR/FILE.TXT counts 2 + 4 + 9 = 15. Climbs add nothing.
    std::size_t length = 2;  // "C:"
    for (const NamePart& part : name.parts) length += 1 + part.capitals.size();
    if (length > longest_full_name) return ErrorCode::bad_file_name;

    std::string base;
    if (absolute) {
        name.start.push_back('/');
    } else {
        base = *current_dir;
        for (std::size_t i = 0; i < climbs; ++i) {
            name.start += "../";
            base = parent_of(base);
        }
    }
    name.full = capitals(base);
    for (const NamePart& part : name.parts) {
        // An absolute name starts with an empty base and gets its "/" here; a base of "/" already
        // ends in one and must not get a second.
        if (name.full.empty() || name.full.back() != '/') name.full.push_back('/');
        name.full += cp437_to_utf8(part.capitals);
    }
    return name;
}

}  // namespace kelu
