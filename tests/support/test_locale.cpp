// The locale every test process starts with.
#include <cstdlib>

namespace {

// The screens the tests read are those of a UTF-8 terminal, whatever locale the tests
// were started in (none after su -, or another language's): every program they start
// runs in C.UTF-8 unless a test sets another locale for it.
const bool locale_set = setenv("LC_ALL", "C.UTF-8", 1) == 0;

}  // namespace
