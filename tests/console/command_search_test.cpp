#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "console/disk/install_layout.h"
#include "console/run/command_search.h"
#include "support/ciphers/fake_cipher.h"
#include "support/env_setting.h"
#include "support/files/temp_folder.h"

namespace kelu {
namespace {

// A cipher command planted among the documents never receives the password: C and D
// come only from the folder the setting names and the install's libexec folder.
TEST(CommandSearch, CipherCommandsComeOnlyFromTheSettingOrTheInstall) {
    test::TempFolder folder;
    test::write_fake_cipher("C", "exit 0");
    folder.write("X", "#!/bin/sh\nexit 0\n", 0755);

    std::optional<FoundCommand> program = find_program("C", "");
    ASSERT_TRUE(program);
    EXPECT_EQ(program->path, libexec_dir() + "/C");
    // Never from the documents folder, the data folder or PATH.
    EXPECT_FALSE(find_program("X", ""));
    EXPECT_FALSE(find_program("list.bat", ""));
    EXPECT_FALSE(find_program("sh", ""));
    EXPECT_FALSE(find_program("./C", ""));

    program = find_program("C", folder.path());
    ASSERT_TRUE(program);
    EXPECT_EQ(program->path, folder.path() + "/C");
}

// A listing file among the documents runs only when nobody else could have put or
// changed it; otherwise the shipped one runs.
TEST(CommandSearch, ListingFileAmongTheDocumentsOnlyWhenPrivate) {
    test::TempFolder folder;
    const std::string shipped = share_dir() + "/list.bat";
    struct Case {
        const char* what;
        unsigned file_mode;
        unsigned folder_mode;
        bool planted_runs;
    };
    const Case cases[] = {
        {"private", 0600, 0700, true},
        {"group may write it", 0620, 0700, false},
        {"others may write it", 0602, 0700, false},
        {"group may write the folder", 0600, 0770, false},
        {"others may write the folder", 0600, 0703, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("list.bat", "echo planted\n", c.file_mode);
        chmod("list.bat", c.file_mode);
        chmod(folder.path().c_str(), c.folder_mode);
        std::optional<FoundCommand> found = find_command("list.bat", default_search_path);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->path, c.planted_runs ? std::string("./list.bat") : shipped);
    }
    chmod(folder.path().c_str(), 0700);
    // A link under the name is not the user's own file either.
    unlink("list.bat");
    ASSERT_EQ(symlink(shipped.c_str(), "list.bat"), 0);
    EXPECT_EQ(find_command("list.bat", default_search_path)->path, shipped);
}

}  // namespace
}  // namespace kelu
