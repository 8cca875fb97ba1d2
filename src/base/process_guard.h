// Process settings for the whole run: no core dumps (a password is in memory).
#pragma once

namespace kelu {

void guard_process();

}  // namespace kelu
