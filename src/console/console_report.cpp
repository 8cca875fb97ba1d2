// The fatal report. Placeholder.
#include "console/console.h"

namespace kelu {

int Console::fatal_report(const KeluError& error) {
    screen_.write_plain("\r\n");
    screen_.write_plain(error.what());
    close_everything();
    device_.present(screen_);
    return 1;
}

}  // namespace kelu
