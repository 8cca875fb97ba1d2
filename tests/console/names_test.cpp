/*
 * Checks how a typed name becomes a full path in capitals, and how a document's name and its
 * file's name map to each other. resolve_name gets the typed text, the working folder (nullopt
 * when it can't be read) and the wildcard choice, and gives a variant of ResolvedName or
 * ErrorCode. One loop runs the table name_cases against the folder /home/u. The later tests look
 * at what the table has no column for: the typed case of the parts, the bare flag, wildcards and
 * unusual working folders.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/model/document_file.h"
#include "console/model/names.h"

namespace kelu {
namespace {

// When full is empty, error is compared and start is not looked at; otherwise full and start are
// compared and error is ignored, so a row for a good name may leave error at its default.
struct NameCase {
    Text typed;
    std::string full;   // the full name, or empty when an error is expected
    ErrorCode error = ErrorCode::bad_file_name;
    // "/" for a name from the root, one "../" for each folder it begins by going up; empty when it
    // begins in the working folder, as a/../b does.
    std::string start = "";
};

// Thirteen folders of 8 characters, then the last part.
std::string thirteen_deep(const std::string& last) {
    std::string name;
    // Each folder adds 9 characters, so 13 * 9 + 1 = 118 come before the last part: one of 9
    // characters is still taken, one of 10 is refused.
    for (int i = 0; i < 13; ++i) name += "/ABCDEFGH";
    return name + "/" + last;
}

// A part of more than 8 characters without a dot is split after the eighth, so abcdefghijkl gives
// ABCDEFGH.IJK, but 123456789.dir is refused. Going up past the root from the working folder stops
// there: ../../../x gives /X.
const NameCase name_cases[] = {
    {"12345678.dir", "/HOME/U/12345678.DIR"},
    {"123456789.dir", ""},
    {"123456789", "/HOME/U/12345678.9"},
    {"abcdefghijkl", "/HOME/U/ABCDEFGH.IJK"},
    {"a.dirx", "/HOME/U/A.DIR"},
    {"Help.Dir", "/HOME/U/HELP.DIR"},
    {"A.", "/HOME/U/A"},
    {".dir", ""},
    {"", ""},
    {"...", ""},
    {"a.b.c", ""},
    {"a\"b", ""}, {"a+b", ""}, {"a,b", ""}, {"ab:c", ""}, {"a;b", ""}, {"a<b", ""}, {"a=b", ""},
    {"a>b", ""}, {"a[b", ""}, {"a]b", ""}, {"a|b", ""}, {"a\tb", ""}, {"a\x1f" "b", ""},
    {"*.dir", ""},
    {"a?.dir", ""},
    {"my doc.dir", "/HOME/U/MY DOC.DIR"},
    {"\x82t\x82.dir", "/HOME/U/\xc3\xa9T\xc3\xa9.DIR"},
    {"C:x.dir", "/HOME/U/X.DIR"},
    {"c:\\x.dir", "/X.DIR", ErrorCode::bad_file_name, "/"},
    {"D:x.dir", "", ErrorCode::device_unavailable},
    {"z:/x", "", ErrorCode::device_unavailable},
    {"..\\x.dir", "/HOME/X.DIR", ErrorCode::bad_file_name, "../"},
    {"../../../x", "/X", ErrorCode::bad_file_name, "../../../"},
    {"a/../b", "/HOME/U/B"},
    {"./a\\.\\b", "/HOME/U/A/B"},
    {"\\tmp/x", "/TMP/X", ErrorCode::bad_file_name, "/"},
    {"/..", ""},
    {"a\\\\b", ""},
    {"a/", ""},
    {"C:", ""},
    {"a/123456789/b", "/HOME/U/A/12345678.9/B"},
    {"a/.x/b", ""},
    {thirteen_deep("ABCDE.FGH"), thirteen_deep("ABCDE.FGH"), ErrorCode::bad_file_name, "/"},  // 129 characters
    {thirteen_deep("ABCDEF.GHI"), ""},                                                         // 130 characters
    {thirteen_deep("ABCDE.FGH").substr(1), "/HOME/U" + thirteen_deep("ABCDE.FGH")},           // counted from here
};

// A document's file is its name and ".dir"; a file is a document's by that ending in
// either case, with a name before it.
TEST(Names, ADocumentsFileIsItsNameAndDotDir) {
    EXPECT_EQ(document_file("doc"), "doc.dir");
    const struct {
        const char* file;
        std::optional<Text> document;
    } cases[] = {
        {"doc.dir", "doc"}, {"DOC.DIR", "DOC"}, {"Doc.Dir", "Doc"}, {".dir", std::nullopt},
        {"doc.tmp", std::nullopt}, {"docdir", std::nullopt}, {"dir", std::nullopt},
    };
    for (const auto& each : cases) EXPECT_EQ(document_of_file(each.file), each.document) << each.file;
}

TEST(Names, ResolveByTheRules) {
    for (const NameCase& c : name_cases) {
        auto result = resolve_name(c.typed, std::string("/home/u"), Wildcards::refused);
        if (c.full.empty()) {
            // ASSERT leaves the test here on the wrong kind of result, before std::get below could
            // throw on it.
            ASSERT_TRUE(std::holds_alternative<ErrorCode>(result)) << c.typed;
            EXPECT_EQ(std::get<ErrorCode>(result), c.error) << c.typed;
        } else {
            ASSERT_TRUE(std::holds_alternative<ResolvedName>(result)) << c.typed;
            EXPECT_EQ(std::get<ResolvedName>(result).full, c.full) << c.typed;
            EXPECT_EQ(std::get<ResolvedName>(result).start, c.start) << c.typed;
        }
    }
}

TEST(Names, PartsKeepTheTypedCase) {
    auto result = resolve_name("Docs/Help.Dir", std::string("/"), Wildcards::refused);
    const ResolvedName& name = std::get<ResolvedName>(result);
    ASSERT_EQ(name.parts.size(), 2u);
    EXPECT_EQ(name.parts[1].typed, "Help.Dir");
    EXPECT_EQ(name.parts[1].capitals, "HELP.DIR");
    EXPECT_EQ(name.full, "/DOCS/HELP.DIR");
    EXPECT_FALSE(name.bare);
    EXPECT_TRUE(std::get<ResolvedName>(resolve_name("help.dir", std::string("/"), Wildcards::refused)).bare);
    EXPECT_FALSE(std::get<ResolvedName>(resolve_name("C:help.dir", std::string("/"), Wildcards::refused)).bare);
}

TEST(Names, WildcardsOnlyWhereAllowed) {
    auto allowed = resolve_name("*.tmp", std::string("/home/u"), Wildcards::allowed);
    ASSERT_TRUE(std::holds_alternative<ResolvedName>(allowed));
    EXPECT_TRUE(std::get<ResolvedName>(allowed).wildcard);
}

TEST(Names, ADeepOrOddWorkingFolderDoesNotRefuseNames) {
    // This folder breaks rules that typed parts must keep, with 300 characters in one part and + ,
    // ; in another. It still goes in front in capitals, because the checks are for what was typed.
    std::string deep = "/home/u/" + std::string(300, 'x') + "/with blanks+commas,and;more";
    auto result = resolve_name("010198.dir", deep, Wildcards::refused);
    ASSERT_TRUE(std::holds_alternative<ResolvedName>(result));
    EXPECT_EQ(std::get<ResolvedName>(result).full, capitals(deep) + "/010198.DIR");
    EXPECT_EQ(std::get<ResolvedName>(result).start, "");
}

TEST(Names, AnUnreadableWorkingFolderFailsOnlyRelativeNames) {
    auto relative = resolve_name("a.dir", std::nullopt, Wildcards::refused);
    ASSERT_TRUE(std::holds_alternative<ErrorCode>(relative));
    EXPECT_EQ(std::get<ErrorCode>(relative), ErrorCode::path_not_found);
    EXPECT_TRUE(std::holds_alternative<ResolvedName>(resolve_name("/a.dir", std::nullopt, Wildcards::refused)));
}

}  // namespace
}  // namespace kelu
