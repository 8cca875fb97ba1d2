/*
 * Steps the program through its screens over the pseudo-terminal. Opening and writing a document
 * wait for a known text before each answer, so their keys meet the prompt they are meant for. A
 * failed ASSERT_TRUE leaves only the step it stands in, and the calling test runs on.
 */
#include "support/processes/pty_steps.h"

#include <gtest/gtest.h>

namespace kelu::test {

void open_document(PtyProgram& kelu, const std::string& name, const std::string& password,
                   const std::string& first_line) {
    ASSERT_TRUE(kelu.started());
    ASSERT_TRUE(kelu.wait_for("Sem T"));
    kelu.type("A");
    ASSERT_TRUE(kelu.wait_for("Nome do arquivo"));
    kelu.type(name + "\r");
    ASSERT_TRUE(kelu.wait_for("Digite a senha"));
    kelu.type(password + "\r");
    ASSERT_TRUE(kelu.wait_for(first_line));
}

void write_document(PtyProgram& kelu, const std::string& name, const std::string& line, const std::string& password) {
    ASSERT_TRUE(kelu.wait_for("Sem T"));
    kelu.type("N");
    ASSERT_TRUE(kelu.wait_for("Digite o nome do arquivo"));
    kelu.type(name + "\r");
    ASSERT_TRUE(kelu.wait_for("*PH*"));
    kelu.read_for(3500);  // past the hint's pause of three seconds, which a key would end
    kelu.type(line + "\r*PH*\r");
    ASSERT_TRUE(kelu.wait_for("Digite a senha"));
    kelu.type(password + "\r");
    ASSERT_TRUE(kelu.wait_for("Confirme a senha"));
    // Returns as soon as the second password is typed; nothing here waits for the document to be
    // written.
    kelu.type(password + "\r");
}

void type_until_it_ends(PtyProgram& kelu) {
    // Gives up after 100 rounds of about 100 ms, so the program may still be running afterwards.
    for (int tries = 0; tries < 100 && kelu.running(); ++tries) {
        kelu.read_for(100);
        kelu.type("\r");
    }
}

}  // namespace kelu::test
