/*
 * Adds the document suffix to a name or takes it off.
 */
#include "console/model/document_file.h"

#include "console/model/names.h"

namespace kelu {

Text document_file(const Text& name) { return name + document_suffix; }

std::optional<Text> document_of_file(const Text& file) {
    const std::size_t length = document_suffix.size();
    // The length is tested first, since for a shorter name the subtraction would wrap and substr
    // throw.
    if (file.size() <= length || capitals(file.substr(file.size() - length)) != capitals(document_suffix)) {
        return std::nullopt;
    }
    return file.substr(0, file.size() - length);
}

}  // namespace kelu
