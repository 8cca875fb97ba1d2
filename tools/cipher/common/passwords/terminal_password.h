// The password typed by hand on the terminal (/dev/tty), without echo.
#pragma once

#include "common/passwords/password.h"

namespace kelu::cipher {

// Asks "Senha: ", and with confirm "Confirme a senha: " too; differ when the two are not
// the same. No terminal: the process has none to ask on.
PasswordStatus ask_password(LockedBytes& password, bool confirm);

}  // namespace kelu::cipher
