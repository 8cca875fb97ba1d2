// The search of the current folder's documents for a text asked on the screen, under a
// password asked as A asks it: the matching lines page by page, then what became of each
// document; another password for those that did not open, if the user wants.
#pragma once

#include "console/console.h"

namespace kelu {

// The exit statuses of a search, as grep's.
enum FindStatus : int { find_found = 0, find_nothing = 1, find_trouble = 2 };

// Runs the search on a console to its end and gives its exit status; a break, a
// hang-up or any failure ends it with find_trouble after the report.
int run_find(Console& console);

}  // namespace kelu
