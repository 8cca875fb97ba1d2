// The text that kelu --help prints.
#pragma once

#include <string>

namespace kelu {

std::string usage_text();

}  // namespace kelu
