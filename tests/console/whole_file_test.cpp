// The whole file's own rules, on the real system, with unnamed files and without (as
// seccomp makes it), for both kinds of private names: link_new refuses a taken name and
// leaves nothing beside it, replace renames over the name, and replace_if_held refuses
// a name that no longer leads to the file held. Each case runs in a child of its own: the
// failing calls cannot be taken back, nor the handlers that remove a private name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/system/files/io.h"
#include "console/system/files/whole_file.h"
#include "console/system/folders/folder.h"
#include "support/files/temp_folder.h"
#include "support/processes/failing_calls.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;
using Placed = WholeFile::Placed;
using Leftovers = WholeFile::Leftovers;

struct Place {
    const char* what;
    bool unnamed_files;
    Leftovers leftovers;
};

const Place places[] = {
    {"unnamed, swept", true, Leftovers::swept},
    {"private name, swept", false, Leftovers::swept},
    {"unnamed, removed on signals", true, Leftovers::removed_on_signals},
    {"private name, removed on signals", false, Leftovers::removed_on_signals},
};

// The check, in a folder of its own for each place, in a child process.
void in_each_place(const std::function<void(test::TempFolder&, const Folder&, Leftovers)>& check) {
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        test::TempFolder folder(test::TempFolder::aside);
        auto in_child = [&] {
            if (!place.unnamed_files && !test::make_calls_fail({test::no_unnamed_files()})) _exit(3);
            Folder here;
            if (!here.open(folder.path())) _exit(4);
            check(folder, here, place.leftovers);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        };
        EXPECT_EXIT(in_child(), ::testing::ExitedWithCode(0), "");
    }
}

std::string private_start(const std::string& name) { return "." + name + ".t-"; }

unsigned mode_of(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(WholeFile, LinkNewRefusesATakenNameAndLeavesNothingBesideIt) {
    in_each_place([](test::TempFolder& folder, const Folder& here, Leftovers leftovers) {
        folder.write("taken", "old");
        {
            WholeFile file(here, "taken", private_start("taken"), leftovers);
            ASSERT_TRUE(file);
            ASSERT_TRUE(write_all(file.fd(), "new"));
            EXPECT_EQ(file.link_new(), Placed::name_taken);
            EXPECT_EQ(folder.read("taken"), "old");
        }
        EXPECT_EQ(folder.names(), std::vector<std::string>{"taken"});
        WholeFile file(here, "free", private_start("free"), leftovers);
        ASSERT_TRUE(write_all(file.fd(), "new"));
        EXPECT_EQ(file.link_new(), Placed::in_place);
        EXPECT_EQ(folder.read("free"), "new");
        EXPECT_EQ(mode_of(folder.path("free")), 0600u);
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"free", "taken"}));
    });
}

TEST(WholeFile, ReplaceRenamesOverTheNameOrTakesAFreeOne) {
    in_each_place([](test::TempFolder& folder, const Folder& here, Leftovers leftovers) {
        folder.write("doc", "old");
        for (const std::string name : {"doc", "fresh"}) {
            WholeFile file(here, name, private_start(name), leftovers);
            ASSERT_TRUE(file);
            ASSERT_TRUE(write_all(file.fd(), "new " + name));
            EXPECT_EQ(file.replace(), Placed::in_place);
            EXPECT_EQ(folder.read(name), "new " + name);
            EXPECT_EQ(mode_of(folder.path(name)), 0600u);
        }
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"doc", "fresh"}));
    });
}

TEST(WholeFile, ReplaceIfHeldRefusesANameThatLeadsToAnotherFile) {
    in_each_place([](test::TempFolder& folder, const Folder& here, Leftovers leftovers) {
        folder.write("doc", "old");
        const OpenedFile held = here.open_regular("doc");
        ASSERT_TRUE(held);
        folder.write("other", "another's");
        fs::rename(folder.path("other"), folder.path("doc"));
        {
            WholeFile file(here, "doc", private_start("doc"), leftovers);
            ASSERT_TRUE(write_all(file.fd(), "new"));
            EXPECT_EQ(file.replace_if_held(held.fd.get()), Placed::not_held);
        }
        EXPECT_EQ(folder.read("doc"), "another's");
        EXPECT_EQ(folder.names(), std::vector<std::string>{"doc"});
        const OpenedFile still = here.open_regular("doc");
        WholeFile file(here, "doc", private_start("doc"), leftovers);
        ASSERT_TRUE(write_all(file.fd(), "new"));
        EXPECT_EQ(file.replace_if_held(still.fd.get()), Placed::in_place);
        EXPECT_EQ(folder.read("doc"), "new");
        EXPECT_EQ(folder.names(), std::vector<std::string>{"doc"});
    });
}

}  // namespace
}  // namespace kelu
