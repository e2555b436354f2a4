// SPDX-License-Identifier: AGPL-3.0-or-later
// A kept LibreOffice whose state changed while it waited is not adopted: the next conversion
// ends it and starts one of its own. The change is made over UNO behind the keeper's back, as a
// document that had taken LibreOffice over could make it.
#include "PathText.h"
#include "platform/libreoffice/OfficeProgram.h"
#include "platform/libreoffice/uno/ConfigurationNode.h"
#include "platform/libreoffice/uno/OfficeConnection.h"

#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <csignal>
#include <regex>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace css = com::sun::star;

namespace {

class KeptSessionTest : public OfficeProgramTest {
protected:
    void TearDown() override { EXPECT_TRUE(EndKeptOffices(profiles(), program())); }
    std::vector<pid_t> Offices() const {
        return ProcessesWithCommandLine(FileUrl(profiles()) + "/profile-");
    }
    // A kept LibreOffice is not waited for.
    ProgramRun ConvertKeeping() {
        ChildProgram child(Command(Fixture("report.docx")),
                           Environment({{"PAGECAST_OFFICE_KEEP", "600"}, {"PAGECAST_TRACE", "1"}}));
        return child.Wait();
    }
    // A UNO connection to the one kept LibreOffice, over its private pipe in its profile.
    css::uno::Reference<css::uno::XComponentContext> ConnectToKept() {
        const std::vector<pid_t> offices = Offices();
        EXPECT_EQ(offices.size(), 1u);
        std::string command = ReadFile("/proc/" + std::to_string(offices.at(0)) + "/cmdline");
        std::smatch pipe;
        EXPECT_TRUE(std::regex_search(command, pipe, std::regex("--accept=pipe,name=([^;]+);")));
        platform::office::ControlPipeFolder pipes;
        EXPECT_TRUE(pipes.Hold((profiles() / "profile-0" / "pipe").string()));
        return platform::office::ConnectToOffice(pipes, pipe[1].str());
    }
    // Runs the conversion after a kept one, with the kept LibreOffice changed by `change`.
    void ExpectNotAdoptedAfter(const std::function<void()>& change, const char* why) {
        ASSERT_EQ(ConvertKeeping().exitCode, 0);
        const std::vector<pid_t> kept = Offices();
        change();
        const ProgramRun run = ConvertKeeping();
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_NE(run.standardError.find(std::string("The kept LibreOffice is not adopted: ") +
                                         why + "; a new one is started"),
                  std::string::npos)
            << run.standardError;
        EXPECT_NE(run.standardError.find("LibreOffice started: document 1 of at most"),
                  std::string::npos)
            << run.standardError;
        EXPECT_NE(Offices(), kept) << "the changed one has ended, a new one is kept";
    }
};

TEST_F(KeptSessionTest, ALibreOfficeWhoseSettingsChangedWhileKeptIsNotAdopted) {
    for (const char* setting : {"BlockUntrustedRefererLinks", "DisableMacrosExecution"}) {
        SCOPED_TRACE(setting);
        ExpectNotAdoptedAfter(
            [&] {
                const auto node = platform::office::OpenForChanges(
                    css::configuration::theDefaultProvider::get(ConnectToKept()),
                    "/org.openoffice.Office.Common/Security/Scripting");
                node->replaceByName(rtl::OUString::createFromAscii(setting), css::uno::Any(false));
                platform::office::Commit(node);
            },
            "its settings against links and macros have changed");
    }
}

TEST_F(KeptSessionTest, ALibreOfficeHoldingADocumentIsNotAdopted) {
    const fs::path other = Fixture("report.doc");
    ExpectNotAdoptedAfter(
        [&] {
            const auto desktop = css::frame::Desktop::create(ConnectToKept());
            css::uno::Sequence<css::beans::PropertyValue> hidden(1);
            hidden[0].Name = "Hidden";
            hidden[0].Value <<= true;
            rtl::OUString url;
            // Within LibreOffice's reach: its own profile.
            const fs::path inside = profiles() / "profile-0" / "files" / "planted.doc";
            fs::create_directories(inside.parent_path());
            fs::copy_file(other, inside);
            ASSERT_TRUE(
                desktop
                    ->loadComponentFromURL(rtl::OUString::createFromAscii(FileUrl(inside).c_str()),
                                           "_blank", 0, hidden)
                    .is());
        },
        "a document is loaded in it");
}

} // namespace
