#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console/command_search.h"
#include "console/install_layout.h"
#include "support/current_folder.h"

namespace kelu {
namespace {

// A cipher command planted among the documents never receives the password: the one
// beside the program comes first; the setting names a folder to look in before it.
TEST(CommandSearch, CipherCommandsComeFromBesideTheProgramFirst) {
    test::CurrentFolder folder;
    folder.write("C", "#!/bin/sh\nexit 0\n", 0755);
    folder.write("list.bat", "echo planted\n", 0644);
    const char* saved = std::getenv("KELU_CIPHER_DIR");
    std::string saved_value = saved ? saved : "";
    unsetenv("KELU_CIPHER_DIR");

    std::optional<FoundCommand> program = find_program("C");
    ASSERT_TRUE(program);
    EXPECT_EQ(program->path, libexec_dir() + "/C");
    // A command text still finds the user's own batch file in the current folder first.
    std::optional<FoundCommand> batch = find_command("list.bat");
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->path, "./list.bat");

    setenv("KELU_CIPHER_DIR", folder.path().c_str(), 1);
    program = find_program("C");
    ASSERT_TRUE(program);
    EXPECT_EQ(program->path, folder.path() + "/C");

    if (saved) setenv("KELU_CIPHER_DIR", saved_value.c_str(), 1);
    else unsetenv("KELU_CIPHER_DIR");
}

}  // namespace
}  // namespace kelu
