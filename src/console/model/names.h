// The name rules: a typed file name and the current directory give the resolved name
// (its parts in capitals, where it starts, and the full name that tells two open files
// apart), or the error the rules give. Nothing here touches the disk.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/text/cp437.h"
#include "console/model/error.h"

namespace kelu {

// One directory or file part after the 8 + 3 rule, in code page 437.
struct NamePart {
    Text capitals;  // a-z turned into capitals
    Text typed;     // the same characters in the case they were typed
};

struct ResolvedName {
    // The directory the parts start from, ready to have the parts put behind it:
    // "/" for a name from the root, "" for the current directory, "../" once per
    // ".." that climbed above the current directory.
    std::string start;
    std::vector<NamePart> parts;  // never empty
    // The full name in capitals, as an absolute Linux path (UTF-8): equal full names
    // are the same file.
    std::string full;
    // Typed without a drive or a directory: a companion file may stand in for it.
    bool bare = false;
    // "*" or "?" in a part (only when the caller allows them).
    bool wildcard = false;
};

enum class Wildcards { refused, allowed };

// The longest full name, counted as "C:\" and the parts joined by "\". A name from the
// current directory is counted from there, as if it were the root: the rules judge
// what the user typed, and a deep working folder must not refuse every name.
constexpr std::size_t longest_full_name = 129;

// current_dir is the absolute current directory, or nothing when it cannot be read.
std::variant<ResolvedName, ErrorCode> resolve_name(const Text& typed, const std::optional<std::string>& current_dir,
                                                   Wildcards wildcards);

// a-z turned into capitals; every other byte unchanged.
std::string capitals(std::string_view text);
// A-Z turned into small letters; every other byte unchanged.
std::string small_letters(std::string_view text);

}  // namespace kelu
