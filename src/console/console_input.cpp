// Answer input. Placeholder.
#include "console/console.h"

namespace kelu {

Text Console::read_item(const Text& prompt, bool) {
    write_text(prompt);
    return next_key();
}
Text Console::read_line(const Text& prompt, bool) {
    write_text(prompt);
    return next_key();
}

}  // namespace kelu
