// What a killed run or cipher command can leave beside a document, under hidden names
// of its .dir and .tmp: a named temporary output (".doc.dir.a1B2c3"), the name a sealed
// copy takes on its way back (".doc.dir.sealed"), and the temporary of a check's own
// output ("..doc.dir.dcheck.a1B2c3"). They are removed under the document's lock, the
// next time the document is opened or written; names match as the name rules match.
#pragma once

#include <string>
#include <vector>

namespace kelu {

// base_names: the file names (in capitals) of the document's .dir and .tmp.
void remove_leftovers(const std::string& folder, const std::vector<std::string>& base_names);

// True when a file name is a leftover of one of those names.
bool is_leftover(const std::string& entry, const std::vector<std::string>& base_names);

}  // namespace kelu
