// The name rules. The first input byte chooses whether wildcards are allowed and whether
// the current directory can be read; up to the first NUL comes the current directory, the
// rest is the typed name. Checked: only "Bad file name" and "Device unavailable" come out;
// a resolved name obeys the rules part by part; and it is a fixed point, so the parts typed
// again from the root resolve to the same parts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/model/names.h"

namespace {

using namespace kelu;

void check(bool holds) {
    if (!holds) std::abort();
}

bool refused(unsigned char c) {
    return c < 32 || std::string_view("\"+,:;<=>[]|\\/").find(static_cast<char>(c)) != std::string_view::npos;
}

void check_part(const NamePart& part, bool wildcards_allowed) {
    check(!part.typed.empty() && part.capitals == capitals(part.typed));
    std::size_t dot = part.typed.find('.');
    std::size_t name = dot == Text::npos ? part.typed.size() : dot;
    check(name >= 1 && name <= 8);
    if (dot != Text::npos) {
        std::size_t extension = part.typed.size() - dot - 1;
        check(extension >= 1 && extension <= 3 && part.typed.find('.', dot + 1) == Text::npos);
    }
    for (char c : part.typed) {
        check(!refused(static_cast<unsigned char>(c)));
        if (!wildcards_allowed) check(c != '*' && c != '?');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool wildcards_allowed = data[0] & 1;
    const Wildcards wildcards = wildcards_allowed ? Wildcards::allowed : Wildcards::refused;
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t nul = rest.find('\0');
    std::optional<std::string> current_dir;
    if (!(data[0] & 2)) current_dir = "/" + rest.substr(0, nul);
    const Text typed = nul == std::string::npos ? rest : rest.substr(nul + 1);

    auto result = resolve_name(typed, current_dir, wildcards);
    if (auto* error = std::get_if<ErrorCode>(&result)) {
        // Another drive is not there; a relative name without a current folder has no path.
        check(*error == ErrorCode::bad_file_name || *error == ErrorCode::device_unavailable ||
              (*error == ErrorCode::path_not_found && !current_dir));
        return 0;
    }
    const ResolvedName& name = std::get<ResolvedName>(result);
    check(!name.parts.empty() && name.full.starts_with("/"));
    check(name.full == capitals(name.full));
    check(wildcards_allowed || !name.wildcard);
    std::size_t length = 2;
    Text again = "C:";
    for (const NamePart& part : name.parts) {
        check_part(part, wildcards_allowed);
        length += 1 + part.capitals.size();
        again += "\\" + part.typed;
    }
    check(length <= longest_full_name);

    auto second = resolve_name(again, std::nullopt, wildcards);
    const ResolvedName* same = std::get_if<ResolvedName>(&second);
    check(same != nullptr && same->start == "/" && same->parts.size() == name.parts.size());
    for (std::size_t i = 0; i < name.parts.size(); ++i) check(same->parts[i].typed == name.parts[i].typed);
    return 0;
}
