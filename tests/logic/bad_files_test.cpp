// Damaged and odd files given to D: it never crashes or hangs, the file's bytes survive,
// and what D wrote reads item by item, and shows in the viewer, to its end or to "Input
// past end of file".
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/sealed/sealed_form.h"
#include "console/model/error.h"
#include "reading/view_pages.h"
#include "support/screen/console_view.h"
#include "support/screen/reading_fixture.h"
#include "support/screen/screen_probe.h"
#include "support/screen/scripted_device.h"

namespace kelu {
namespace {

constexpr std::size_t opslimit_at = 9, memlimit_at = 13, header_size = 62;
const std::string password = "senha";
const std::string document = "\"primeira linha\"\r\n\"a, b ,c\"\r\n\"\"\r\n\"  fim  \"\r\n";
const Text notice = "Senha errada ou documento danificado: o documento continua cifrado.";

// A command that runs longer than this is taken for a hang.
constexpr unsigned hang_seconds = 60;

std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

void set_field(std::string& sealed, std::size_t at, int bytes, std::uint64_t value) {
    for (int i = 0; i < bytes; ++i) sealed.at(at + i) = static_cast<char>(value >> (8 * i));
}

// The folder of the reading tests is the current directory, where the console finds documents.
class BadFiles : public test::ReadingTest {
protected:
    std::string path(const std::string& name) const { return folder.path() + "/" + name; }

    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    std::string get(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Runs C or D as the program does: password on standard input, at the cheapest key
    // cost, in the folder. The exit status, or 128 + the signal that ended it.
    int run(const char* command, const std::string& from, const std::string& to) const {
        int in[2];
        if (pipe(in) != 0) return -1;
        if (write(in[1], password.data(), password.size()) != static_cast<ssize_t>(password.size()))
            return -1;
        close(in[1]);
        std::string program = std::string(KELU_BUILD_LIBEXEC_DIR) + "/" + command;
        pid_t child = fork();
        if (child == 0) {
            dup2(in[0], 0);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            if (chdir(folder.path().c_str()) != 0) _exit(127);
            setenv("KELU_KDF_OPSLIMIT", "1", 1);
            setenv("KELU_KDF_MEMLIMIT", "8192", 1);
            alarm(hang_seconds);  // survives the exec: a hang ends in SIGALRM
            execl(program.c_str(), command, "-", from.c_str(), to.c_str(), nullptr);
            _exit(127);
        }
        close(in[0]);
        int status = 0;
        if (waitpid(child, &status, 0) != child) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Reads a file as the viewer does, at_end_of_file then read_file_item, until the end or
    // "Input past end of file". Every item takes at least one byte, so a loop of more items
    // than bytes would never end.
    std::vector<Text> read_through(const std::string& name, std::size_t size) {
        std::vector<Text> items;
        console.open_for_reading(name, 2);
        try {
            while (!console.at_end_of_file(2)) {
                if (items.size() > size) {
                    ADD_FAILURE() << "more items than bytes";
                    break;
                }
                items.emplace_back(console.read_file_item(2));
            }
        } catch (const KeluError& error) {
            EXPECT_EQ(error.number(), static_cast<int>(ErrorCode::input_past_end_of_file)) << error.what();
        }
        console.close_file(2);
        return items;
    }

    // Shows a file in the viewer with an Enter typed for each of its 29 pages at most.
    void view(const std::string& name) {
        state.open_name = name;
        state.line_count = 0;
        console.open_for_reading(name + ".dir", 2);
        console.set_colors(15, 1);
        device.type(std::string(29, '\r'));
        try {
            view_pages(console, state, state.document_lines);
        } catch (const KeluError& error) {
            EXPECT_EQ(error.number(), static_cast<int>(ErrorCode::input_past_end_of_file)) << error.what();
        } catch (const ScriptEnded&) {
            ADD_FAILURE() << "the viewer asked for more than 29 pages";
        }
        console.close_file(2);
    }

    std::string sealed_document() {
        put("plain.dir", document);
        EXPECT_EQ(run("C", "plain.dir", "sealed.dir"), 0);
        return get("sealed.dir");
    }

    // Open (D) of a bad file: the file keeps its bytes. One that keeps to the plain rule
    // goes through unchanged (status 4); any other gives its notice form (status 3), the
    // sealed bytes behind the notice line and its Ctrl-Z, where the viewer stops.
    void expect_survives(const std::string& bad) {
        put("bad.tmp", bad);
        const bool plain = plain_form(bad);
        ASSERT_EQ(run("D", "bad.tmp", "bad.dir"), plain ? 4 : 3);
        EXPECT_EQ(get("bad.tmp"), bad);
        if (plain) {
            EXPECT_EQ(get("bad.dir"), bad);
            read_through("bad.dir", bad.size());
        } else {
            EXPECT_EQ(get("bad.dir"), std::string(notice_opening) + bad);
            EXPECT_EQ(read_through("bad.dir", bad.size()), std::vector<Text>{notice});
        }
        view("bad");
        if (!plain) {
            EXPECT_EQ(test::row_trimmed(screen_of(console), 4), notice);
        }
    }
};

TEST_F(BadFiles, SealedFileCutAtEveryLength) {
    const std::string sealed = sealed_document();
    for (std::size_t length = 0; length < sealed.size(); ++length) {
        SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
        expect_survives(sealed.substr(0, length));
    }
}

TEST_F(BadFiles, SealedFileWithABitFlippedInEveryByte) {
    const std::string sealed = sealed_document();
    for (std::size_t at = 0; at < sealed.size(); ++at) {
        SCOPED_TRACE("bit " + std::to_string(at % 8) + " of byte " + std::to_string(at));
        std::string flipped = sealed;
        flipped[at] ^= static_cast<char>(1 << (at % 8));
        expect_survives(flipped);
    }
}

TEST_F(BadFiles, HugeOrTinyKeyCostIsRefusedAtOnce) {
    const std::string sealed = sealed_document();
    struct Case {
        const char* what;
        std::uint64_t opslimit, memlimit;
    } cases[] = {
        {"largest opslimit", UINT32_MAX, 8192},
        {"largest memlimit", 1, UINT64_MAX},
        {"both largest", UINT32_MAX, UINT64_MAX},
        {"memlimit just above the cap", 1, highest_kdf_cost(sealed_version)->memory + 1},
        {"opslimit just above the cap", highest_kdf_cost(sealed_version)->passes + 1, 8192},
        {"opslimit 0", 0, 8192},
        {"memlimit 0", 1, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string costly = sealed;
        set_field(costly, opslimit_at, 4, c.opslimit);
        set_field(costly, memlimit_at, 8, c.memlimit);
        expect_survives(costly);
    }
}

TEST_F(BadFiles, FilesThatWereNeverSealed) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"zero length", ""},
        {"1 MiB without line ends", std::string(1 << 20, 'x')},
        {"one random byte", random_bytes(1, 1)},
        {"random bytes", random_bytes(4099, 2)},
        {"random 64 KiB", random_bytes(1 << 16, 3)},
        {"only the magic", "KELUSEAL"},
        {"a plain document", document},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_survives(c.bytes);
    }
}

TEST_F(BadFiles, RandomBodyBehindAGoodHeader) {
    const std::string header = sealed_document().substr(0, header_size);
    for (std::size_t size : {0u, 15u, 16u, 17u, 1000u, 70000u}) {
        SCOPED_TRACE("body of " + std::to_string(size));
        expect_survives(header + random_bytes(size, static_cast<unsigned>(size)));
    }
}

}  // namespace
}  // namespace kelu
