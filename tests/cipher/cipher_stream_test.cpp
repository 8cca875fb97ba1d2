// D reads its input once, in order, and holds no more of it than a chunk ahead: the
// text comes out as it is deciphered, a damaged file keeps its bytes, and the notice
// form is read again from the file itself, never through an offset D shares.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/ciphers/cipher_folder.h"
#include "support/ciphers/sealed_forms.h"

namespace kelu {
namespace {

using test::chunk_overhead;
using test::chunk_size;
using test::CipherResult;
using test::header_size_3;
using test::notice_line;

constexpr std::size_t chunk_sealed = chunk_size + chunk_overhead;
// A bound for a wait that only a D stuck on its input would reach.
constexpr int patience_ms = 30000;

// D in the filter form on these descriptors, the password written and closed at once.
pid_t start_d(int input, int output, const std::string& password) {
    int fd3[2];
    if (pipe(fd3) != 0) return -1;
    const std::string program = std::string(KELU_BUILD_LIBEXEC_DIR) + "/D";
    pid_t child = fork();
    if (child == 0) {
        dup2(input, 0);
        dup2(output, 1);
        dup2(fd3[0], 3);
        close_range(4, ~0u, 0);
        execl(program.c_str(), "D", "--password-fd", "3", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fd3[0]);
    if (write(fd3[1], password.data(), password.size()) != static_cast<ssize_t>(password.size())) return -1;
    close(fd3[1]);
    return child;
}

std::string read_to_end(int fd) {
    std::string bytes;
    char block[65536];
    for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<std::size_t>(got));
    return bytes;
}

int status_of(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string varied(std::size_t size) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(' ' + (i * 7 + i / 997) % 94);
    return text;
}

using CipherStream = test::CipherFolder;

// The sealed file is fed through a pipe no further than two chunks past what D has given
// back deciphered: a D that read further ahead before giving a chunk would wait forever.
TEST_F(CipherStream, DGivesEachChunkBeforeItReadsPastTheNext) {
    const std::string plain = varied(6 * chunk_size + 1234);
    const std::string sealed = filter("C", plain, "senha").out;
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    signal(SIGPIPE, SIG_IGN);
    pid_t d = start_d(in[0], out[1], "senha");
    ASSERT_GT(d, 0);
    close(in[0]);
    close(out[1]);
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    std::string given;
    std::size_t fed = 0;
    bool stuck = false;
    for (bool open_input = true, open_output = true; open_output;) {
        const std::size_t allowed =
            std::min(sealed.size(), header_size_3 + (given.size() / chunk_size + 2) * chunk_sealed);
        if (open_input && fed == sealed.size()) {
            close(in[1]);
            open_input = false;
        }
        std::vector<pollfd> waits{{out[0], POLLIN, 0}};
        if (open_input && fed < allowed) waits.push_back({in[1], POLLOUT, 0});
        if (poll(waits.data(), waits.size(), patience_ms) <= 0) {
            stuck = true;
            break;
        }
        if (waits.size() > 1 && (waits[1].revents & POLLOUT)) {
            ssize_t put = write(in[1], sealed.data() + fed, allowed - fed);
            if (put > 0) fed += static_cast<std::size_t>(put);
        }
        if (waits[0].revents & (POLLIN | POLLHUP)) {
            char block[65536];
            ssize_t got = read(out[0], block, sizeof block);
            if (got <= 0) open_output = false;
            else given.append(block, static_cast<std::size_t>(got));
        }
    }
    if (stuck) kill(d, SIGKILL);
    close(out[0]);
    if (fed < sealed.size()) close(in[1]);
    EXPECT_FALSE(stuck) << "D gave " << given.size() << " bytes and waited for more input";
    EXPECT_EQ(status_of(d), 0);
    EXPECT_EQ(given, plain);
}

// A file whose last part is damaged: D says so by its status; by hand its output holds the
// notice form alone, not a byte of the text that came before the damage, and no other
// file is left.
TEST_F(CipherStream, DamageAtTheEndGivesTheNoticeAndNoTextByHand) {
    const std::string plain = varied(3 * chunk_size + 500);
    const std::string sealed = filter("C", plain, "senha").out;
    std::string last_chunk = sealed;
    last_chunk[sealed.size() - 100] ^= 0x01;
    std::string plain_file = plain.substr(0, 3 * chunk_size) + "\x01";
    struct Case {
        const char* what;
        std::string file;
        std::string stream_before;  // the text the filter form may give before its verdict
    } cases[] = {
        {"a sealed file, its last chunk damaged", last_chunk, plain.substr(0, 3 * chunk_size)},
        {"a plain file with a control byte in its last block", plain_file, plain.substr(0, 3 * chunk_size)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CipherResult piped = filter("D", c.file, "senha");
        EXPECT_EQ(piped.status, 3);
        EXPECT_EQ(piped.out, c.stream_before + notice_line + c.file);
        put("in.dir", c.file);
        CipherResult by_hand = run("D", {"-", "in.dir", "out.txt"}, "senha", cheap);
        EXPECT_EQ(by_hand.status, 3);
        EXPECT_EQ(by_hand.err, "D: in.dir: arquivo danificado: não foi decifrado e fica sem mudança\n");
        EXPECT_EQ(get("out.txt"), notice_line + c.file);
        EXPECT_EQ(names(), (std::set<std::string>{"in.dir", "out.txt"}));
        std::filesystem::remove(path("out.txt"));
    }
}

// Version 1 is held whole to check its tag first, but only up to 1 MiB in all: a longer
// one is damaged, and its bytes are given back as they are.
TEST_F(CipherStream, Version1PastItsBoundIsDamagedWithItsBytesKept) {
    constexpr std::size_t bound = 1 << 20, overhead = 61 + 16;
    const std::string largest = test::sealed_version_1(varied(bound - overhead), "senha");
    const std::string longer = test::sealed_version_1(varied(bound - overhead + 1), "senha");
    ASSERT_EQ(largest.size(), bound);
    put("largest.dir", largest);
    put("longer.dir", longer);
    EXPECT_EQ(filter("D", largest, "senha").out, varied(bound - overhead));
    CipherResult piped = filter("D", longer, "senha");
    EXPECT_EQ(piped.status, 3);
    EXPECT_EQ(piped.out, notice_line);  // a pipe past 1 MiB gives the notice alone
    CipherResult by_hand = run("D", {"-", "longer.dir", "out.txt"}, "senha", cheap);
    EXPECT_EQ(by_hand.status, 3);
    EXPECT_NE(by_hand.err.find("arquivo danificado"), std::string::npos);
    EXPECT_EQ(by_hand.err.find("senha errada"), std::string::npos);
    EXPECT_EQ(get("out.txt"), notice_line + longer);
    EXPECT_EQ(get("longer.dir"), longer);
}

// From a pipe, D keeps 1 MiB to give back; past it, only the notice. From a file, every
// byte, however long.
TEST_F(CipherStream, APipePastAMebibyteGivesTheNoticeAlone) {
    const std::string within = filter("C", varied((1 << 20) - 500), "certa").out;
    const std::string past = filter("C", varied((1 << 20) + 500), "certa").out;
    ASSERT_LE(within.size(), 1u << 20);
    EXPECT_EQ(filter("D", within, "errada").out, notice_line + within);
    CipherResult piped = filter("D", past, "errada");
    EXPECT_EQ(piped.status, 3);
    EXPECT_EQ(piped.out, notice_line);
    put("past.dir", past);
    EXPECT_EQ(run("D", {"-", "past.dir", "out.txt"}, "errada", cheap).status, 3);
    EXPECT_EQ(get("out.txt"), notice_line + past);
}

// Standard input a file that the test holds open too: D reads it at positions of its own,
// so the offset they share stays where it was.
TEST_F(CipherStream, DLeavesTheOffsetItSharesWhereItWas) {
    const std::string sealed = filter("C", varied(2 * chunk_size + 10), "certa").out;
    put("doc.dir", sealed);
    for (const char* password : {"certa", "errada"}) {
        SCOPED_TRACE(password);
        int file = open(path("doc.dir").c_str(), O_RDONLY);
        ASSERT_GE(file, 0);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t d = start_d(file, out[1], password);
        close(out[1]);
        read_to_end(out[0]);
        close(out[0]);
        EXPECT_EQ(status_of(d), std::string(password) == "certa" ? 0 : 3);
        EXPECT_EQ(lseek(file, 0, SEEK_CUR), 0);
        close(file);
    }
}

// The notice form is the file read again: a file changed since D began is refused, and
// nothing D gave counts.
TEST_F(CipherStream, TheNoticeFormIsRefusedWhenTheFileChanged) {
    const std::string sealed = filter("C", varied(3000), "certa").out;
    for (bool change : {false, true}) {
        SCOPED_TRACE(change ? "changed" : "unchanged");
        put("doc.dir", sealed);
        int file = open(path("doc.dir").c_str(), O_RDONLY);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        // D's output nearly full, so that it waits on the sealed bytes once the notice is in.
        const int capacity = fcntl(out[1], F_GETPIPE_SZ);
        const std::string filler(static_cast<std::size_t>(capacity) - 100, 'f');
        ASSERT_EQ(write(out[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
        pid_t d = start_d(file, out[1], "errada");
        close(out[1]);
        int queued = 0;
        for (int waited = 0; waited < patience_ms && queued < capacity - 100 + static_cast<int>(notice_line.size());
             waited += 5) {
            usleep(5000);
            ioctl(out[0], FIONREAD, &queued);
        }
        ASSERT_GE(queued, capacity - 100 + static_cast<int>(notice_line.size()));
        if (change) {
            const int writer = open(path("doc.dir").c_str(), O_WRONLY | O_APPEND);
            ASSERT_EQ(write(writer, "x", 1), 1);
            close(writer);
        }
        const std::string given = read_to_end(out[0]);
        close(out[0]);
        close(file);
        EXPECT_EQ(status_of(d), change ? 1 : 3);
        if (!change) {
            EXPECT_EQ(given, filler + notice_line + sealed);
        }
    }
}

}  // namespace
}  // namespace kelu
