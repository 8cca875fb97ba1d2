// Placeholder until the printer is built.
#include "console/printer.h"

#include "console/error.h"

namespace kelu {

struct Printer::Impl {};

Printer::Printer() = default;
Printer::~Printer() = default;
void Printer::print_line(const Text&) { fail(ErrorCode::device_unavailable); }
void Printer::end_job() {}
void Printer::close() noexcept {}

}  // namespace kelu
