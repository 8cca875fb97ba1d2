// Steps through the program's screens on a pseudo-terminal that several tests take.
#pragma once

#include <string>

#include "support/processes/pty_program.h"

namespace kelu::test {

// From the main screen: "A", the name and the password, until the text (the
// document's first line) has come.
void open_document(PtyProgram& kelu, const std::string& name, const std::string& password,
                   const std::string& first_line);

// From the main screen: "N", the name, one line once the notices are gone, "*PH*"
// and the password twice.
void write_document(PtyProgram& kelu, const std::string& name, const std::string& line, const std::string& password);

// Gives a run that stopped at its report (or anywhere else) Enter after Enter until it
// ends: keys typed before the report's prompt waits are dropped.
void type_until_it_ends(PtyProgram& kelu);

}  // namespace kelu::test
