// What the console keeps of a document D gives: no more than the viewer shows, however
// large the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/secrets/secret.h"
#include "console/disk/disk_names.h"
#include "console/sealing/document_seals.h"
#include "console/system/waiting/readiness.h"
#include "support/ciphers/fake_cipher.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/screen/test_settings.h"

namespace kelu {
namespace {

std::string lines(long from, long to) {
    std::string out;
    for (long k = from; k <= to; ++k) out += "\"line " + std::to_string(k) + "\"\r\n";
    return out;
}

// A planted sparse file of 256 MiB, sixteen times the text store, plain as D finds it: the kept text is the 476
// lines shown and the byte after them, and nothing of the rest.
TEST(KeptDocument, AHugeSparsePlainFileKeepsOnlyWhatTheViewerShows) {
    test::TempFolder folder;
    const std::string start = lines(1, 600);
    test::write_bytes("doc.dir", start);
    ASSERT_EQ(truncate("doc.dir", 1l << 28), 0);
    test::write_fake_cipher("D", test::copies + "\nexit 4");
    CommandSettings commands;
    commands.cipher_dir = ".";
    commands.environment = test::this_environment();
    DocumentSeals seals(SealingSettings{commands, CodePage::cp437, TextStore::default_capacity},
                        RunWaits{[](int fd) { wait_readable(fd, Millis(1000)); }, [] { return false; }});
    Secret password;
    password.assign("pw");
    const ResolvedName name = resolve_typed_name("doc.dir", Wildcards::refused);
    ASSERT_EQ(seals.unseal(name, password), DocumentForm::plain);
    const KeptText* kept = seals.opened_text(name);
    ASSERT_TRUE(kept);
    EXPECT_EQ(std::string(kept->bytes), lines(1, 476) + "\"");
    EXPECT_FALSE(kept->too_long);
    seals.drop_all();
}

}  // namespace
}  // namespace kelu
