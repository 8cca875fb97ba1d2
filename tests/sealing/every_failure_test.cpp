// Every failure ends the run the same way, whatever it is thrown as: the report with the
// nearest error text, then the close of the files; an opened document, which was only
// ever deciphered into memory, is left on disk as it was, with nothing to seal.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

#include "console/console.h"
#include "main_screen/main_loop.h"
#include "support/files/temp_folder.h"
#include "support/processes/run_until_script_ends.h"
#include "support/screen/reading_fixture.h"
#include "support/screen/screen_probe.h"
#include "support/screen/scripted_device.h"
#include "support/screen/test_settings.h"

namespace kelu {
namespace {

const std::string choice_line = " I - > Imprimir o documento        R - Retornar ao KELU.";

// Throws once the document is shown, as a failure deep in a console operation would.
class FailingDevice : public ScriptedDevice {
public:
    std::function<void()> failure;
    void present(Screen& screen) override {
        ScriptedDevice::present(screen);
        if (failure && test::row_text(screen, 20, 12, 67) == choice_line) {
            auto thrown = std::move(failure);
            failure = nullptr;
            thrown();
        }
    }
};

TEST(EveryFailure, EndsThroughTheReportAndLeavesTheDocumentAsItWas) {
    struct Case {
        const char* text;
        std::function<void()> failure;
    };
    const Case cases[] = {
        {"Out of memory", [] { throw std::bad_alloc(); }},
        {"Out of memory", [] { std::string().reserve(std::string().max_size() + 1); }},
        {"Disk full", [] { throw std::system_error(ENOSPC, std::generic_category()); }},
        {"Device I/O error", [] { throw std::runtime_error("anything else"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::TempFolder folder;
        test::write_recording_command("C");
        test::write_recording_command("D");
        folder.write("doc.dir", "\"uma linha\"\r\n", 0600);
        FailingDevice device;
        device.set_interactive(false);
        device.failure = c.failure;
        device.type("A");
        device.type("doc\r");
        device.type("senha\r");
        std::optional<int> status;
        {
            Settings settings = test::test_settings();
            settings.printer = folder.path() + "/printer.out";
            Console console(device, settings);
            status = test::run_until_script_ends(console);
        }
        EXPECT_TRUE(status) << "the run went on";
        EXPECT_EQ(status.value_or(-1), 1);
        EXPECT_NE(device.plain().find(std::string(c.text) + " in line"), std::string::npos) << device.plain();
        EXPECT_TRUE(test::logged_calls("C").empty());
        EXPECT_EQ(folder.read("doc.dir"), "\"uma linha\"\r\n");
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"C", "D", "D.log", "doc.dir"}));
    }
}

}  // namespace
}  // namespace kelu
