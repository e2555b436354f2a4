// SPDX-License-Identifier: AGPL-3.0-or-later
// Conversions one after another through a LibreOffice kept for the next document
// (PAGECAST_OFFICE_KEEP): each document stays alone, and every guarantee of a LibreOffice of its
// own still holds.
#include "LocalWebServer.h"
#include "PathText.h"
#include "ZipText.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/libreoffice/OfficeProgram.h"
#include "platform/libreoffice/process/OfficeSettings.h"
#include "platform/libreoffice/profile/PersistentProfiles.h"

#include <csignal>
#include <fcntl.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/file.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs the converter again and again over one set of profiles and judges it by what it leaves
// behind: its trace on standard error, the LibreOffice processes still alive, and the lock and
// keeper files beside the profile. A test builds its settings with Keeping, converts with
// ConvertKeeping, and reads the trace with Documents and Says. The profiles and the LibreOffice on
// them are shared by the conversions of a test, so their order matters: the document number in the
// trace counts up with them. What happens after a conversion has returned, such as a LibreOffice
// ending, is polled with WaitFor.
class KeptOfficeTest : public OfficeProgramTest {
protected:
    // GoogleTest calls this after a failed ASSERT as well, so a test that stops halfway leaves no
    // LibreOffice waiting out its 600 s.
    void TearDown() override {
        // A kept LibreOffice outlives the conversions by design: the test ends it.
        EXPECT_TRUE(EndKeptOffices(profiles(), program()));
    }
    // The LibreOffices on the test's profiles, whichever pagecast started them.
    std::vector<pid_t> Offices() const {
        // The match rests on the profile's URL standing in the command line. It finds any profile
        // number, but not a LibreOffice on a temporary profile, whose folder name starts with
        // pagecast-profile-.
        return ProcessesWithCommandLine(FileUrl(profiles()) + "/profile-");
    }
    // Later settings win.
    ProgramEnvironment Keeping(const std::vector<std::pair<std::string, std::string>>& more = {}) {
        // The 600 s outlast the pauses between a test's conversions, so a LibreOffice that ends
        // earlier ends for another reason. The trace must be on, since Documents and Says read
        // nothing else.
        std::vector<std::pair<std::string, std::string>> all = {{"PAGECAST_OFFICE_KEEP", "600"},
                                                                {"PAGECAST_TRACE", "1"}};
        for (const auto& setting : more) {
            // A name stays single in the list: PAGECAST_OFFICE_KEEP with 5 overwrites the 600 in
            // place, while XDG_CACHE_HOME, which has no default, is appended.
            const auto same = std::find_if(
                all.begin(), all.end(), [&](const auto& it) { return it.first == setting.first; });
            if (same != all.end())
                same->second = setting.second;
            else
                all.push_back(setting);
        }
        return Environment(all);
    }
    // Converts into a folder of its own; a kept LibreOffice is not waited for.
    ProgramRun ConvertKeeping(const fs::path& source, const fs::path& folder,
                              const ProgramEnvironment& environment) {
        // An existing folder is no error here, so tests may convert into out() repeatedly.
        fs::create_directories(folder);
        ChildProgram child({program().string(), source.string(), folder.string(), "1", "0", "72"},
                           environment);
        ProgramRun run = child.Wait();
        // Only known after Wait. The check does not end the test, so the caller still gets the run
        // and can print its trace.
        EXPECT_FALSE(child.TimedOut());
        return run;
    }
    ProgramRun ConvertKeeping(const fs::path& source, const fs::path& folder) {
        return ConvertKeeping(source, folder, Keeping());
    }
    // The document numbers that the trace says were adopted or started.
    static std::vector<int> Documents(const std::string& trace, const char* how) {
        std::vector<int> numbers;
        // With how as "adopted", a trace holding "LibreOffice adopted: document 2 of at most"
        // gives {2}; a trace without such a line gives an empty list. Comparing with a whole
        // vector therefore checks both the number and that it was reported once.
        const std::regex line(std::string("LibreOffice ") + how + ": document ([0-9]+) of at most");
        for (std::sregex_iterator it(trace.begin(), trace.end(), line), end; it != end; ++it)
            numbers.push_back(std::stoi((*it)[1]));
        return numbers;
    }
    static bool Says(const ProgramRun& run, const std::string& text) {
        return run.standardError.find(text) != std::string::npos;
    }
    bool Profile0IsFree() const {
        // The file is opened but never created: where it is missing, the descriptor is invalid,
        // flock fails and the profile counts as not free. The lock is tried without waiting and is
        // given up again when the descriptor closes on return, so the answer holds for that moment
        // only and callers poll it.
        const platform::UniqueFd lock(
            ::open((profiles() / "profile-0.lock").c_str(), O_RDWR | O_CLOEXEC));
        return ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0;
    }
    // The keeper file stands while a LibreOffice waits for its next document. It is also missing
    // where none was ever kept, so this tells of an adoption only after a conversion that kept
    // one.
    bool Profile0IsAdopted() const { return !fs::exists(profiles() / "profile-0.keeper"); }
};

TEST_F(KeptOfficeTest, DocumentsTakenInTurnThroughOneLibreOfficeEachHoldOnlyTheirOwnText) {
    WriteFile((dir.path() / "alpha.doc").string(), "{\\rtf1 ALPHAMARKER first document\\par}");
    WriteFile((dir.path() / "beta.doc").string(), "{\\rtf1 BETAMARKER second document\\par}");
    // Each turn names its document and the start of the other's marker. Alternating them lets text
    // left over in either direction show up.
    const std::pair<const char*, const char*> turns[] = {
        {"alpha", "BETA"}, {"beta", "ALPHA"}, {"alpha", "BETA"}, {"beta", "ALPHA"}};
    std::vector<pid_t> office;
    for (int turn = 0; turn < 4; ++turn) {
        const auto [stem, other] = turns[turn];
        SCOPED_TRACE(turn);
        // A folder for each turn, so that the PDF read below cannot be one from an earlier turn.
        const fs::path folder = dir.path() / ("out" + std::to_string(turn));
        const ProgramRun run = ConvertKeeping(dir.path() / (std::string(stem) + ".doc"), folder);
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        // Turn 0 must report "started" with {1}, turn 3 "adopted" with {4}: the count goes on in
        // the same LibreOffice.
        EXPECT_EQ(Documents(run.standardError, turn == 0 ? "started" : "adopted"),
                  std::vector<int>{turn + 1})
            << run.standardError;
        EXPECT_TRUE(Says(run, "LibreOffice kept for the next document")) << run.standardError;
        // The process ids of the first turn are the measure for the later ones; a LibreOffice
        // restarted in between would have another id.
        if (turn == 0)
            office = Offices();
        EXPECT_EQ(Offices(), office) << "the same LibreOffice serves every document";

        const std::string text = RunProgram({"/usr/bin/pdftotext",
                                             (folder / (std::string(stem) + ".pdf")).string(), "-"})
                                     .standardOutput;
        std::string own = stem;
        std::transform(own.begin(), own.end(), own.begin(), ::toupper);
        EXPECT_NE(text.find(own + "MARKER"), std::string::npos) << text;
        EXPECT_EQ(text.find(std::string(other) + "MARKER"), std::string::npos) << text;
        // Nothing of one document may lie in the profile when the next is loaded. The folder's
        // existence is asked first because is_empty throws for a missing path.
        for (const char* exchange : {"in", "out"}) {
            const fs::path files = profiles() / "profile-0" / "files" / exchange;
            EXPECT_TRUE(!fs::exists(files) || fs::is_empty(files)) << exchange;
        }
    }
}

// The last document of a LibreOffice is served by it while its replacement starts on another
// profile: the next conversion adopts that one, and waits for no start.
TEST_F(KeptOfficeTest, ALibreOfficeServesItsDocumentsWhileItsReplacementStarts) {
    const fs::path source = Fixture("report.docx");
    std::vector<pid_t> first;
    // The loop counts as the trace does, from 1 up to and including the limit, so the last pass is
    // the one that must bring the replacement.
    for (int document = 1; document <= platform::office::kDocumentsPerOffice; ++document) {
        const bool last = document == platform::office::kDocumentsPerOffice;
        // Earlier passes wrote the same name. Without this, the check after the loop would pass on
        // an old PDF.
        if (last)
            fs::remove(out() / "report.pdf");
        const ProgramRun run = ConvertKeeping(source, out());
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        ASSERT_EQ(Documents(run.standardError, document == 1 ? "started" : "adopted"),
                  std::vector<int>{document})
            << run.standardError;
        // Compared with last rather than expected true, so the message must also be absent from
        // the documents before it.
        ASSERT_EQ(Says(run, "LibreOffice is not kept: it has served its documents"), last)
            << run.standardError;
        ASSERT_EQ(Says(run, "LibreOffice started to replace the one that serves its last document"),
                  last)
            << run.standardError;
        if (document == 1)
            first = Offices();
    }
    EXPECT_TRUE(fs::exists(out() / "report.pdf")) << "the old one served its last document";
    EXPECT_TRUE(WaitFor(
        [&] {
            // For a while two LibreOffices run side by side. One process alone is not enough, as
            // it could be the old one; its id must differ too.
            const std::vector<pid_t> now = Offices();
            return now.size() == 1 && now != first;
        },
        30s))
        << "the old LibreOffice ends, its replacement stays";
    const ProgramRun next = ConvertKeeping(source, out());
    EXPECT_EQ(next.exitCode, 0) << next.standardError;
    // An adopted LibreOffice that reports document 1 has served nobody yet, which only a
    // replacement started in advance can do.
    EXPECT_EQ(Documents(next.standardError, "adopted"), std::vector<int>{1}) << next.standardError;
    EXPECT_TRUE(Documents(next.standardError, "started").empty()) << next.standardError;
}

// More conversions at once than four each find a profile of their own, none waits for another's,
// each keeps its LibreOffice, and every one of those ends after its idle time.
TEST_F(KeptOfficeTest, ManyConversionsAtOnceEachKeepALibreOfficeOfTheirOwn) {
    constexpr int kAtOnce = 6;
    const char* fixtures[] = {"report.docx", "workbook.xlsx", "slides.pptx"};
    std::vector<std::unique_ptr<ChildProgram>> children;
    for (int i = 0; i < kAtOnce; ++i) {
        // The three fixtures are used twice each, so a common folder would have two conversions
        // writing the same PDF.
        const fs::path folder = dir.path() / ("out" + std::to_string(i));
        fs::create_directories(folder);
        // All are started before the first is waited for, which is what makes them overlap. The 5
        // s let their LibreOffices end within the test.
        children.push_back(std::make_unique<ChildProgram>(
            std::vector<std::string>{program().string(), Fixture(fixtures[i % 3]).string(),
                                     folder.string(), "1", "0", "72"},
            Keeping({{"PAGECAST_OFFICE_KEEP", "5"}})));
    }
    std::set<int> documents;
    for (auto& child : children) {
        const ProgramRun run = child->Wait();
        EXPECT_FALSE(child->TimedOut());
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        // One that starts late may adopt the LibreOffice of one that has already finished, so
        // either word will do, but exactly one of them, once.
        EXPECT_EQ(Documents(run.standardError, "started").size() +
                      Documents(run.standardError, "adopted").size(),
                  1u)
            << run.standardError;
        EXPECT_TRUE(Says(run, "LibreOffice kept for the next document")) << run.standardError;
        EXPECT_FALSE(Says(run, "waiting for one whose LibreOffice is ending")) << run.standardError;
    }
    EXPECT_TRUE(WaitFor([&] { return Offices().empty(); }, 60s)) << "none outlives its idle time";
    // Which profiles were taken is left open, so all possible numbers are looked at; one without a
    // lock file was not used.
    for (int number = 0; number < platform::office::PersistentProfileCount(); ++number) {
        const fs::path lock =
            profiles() / (platform::office::PersistentProfileName(number) + ".lock");
        if (!fs::exists(lock))
            continue;
        const platform::UniqueFd fd(::open(lock.c_str(), O_RDWR | O_CLOEXEC));
        // The lock can be held a little longer than the LibreOffice lives, so it is polled. The
        // keeper file is looked for only after that.
        EXPECT_TRUE(WaitFor([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0; }, 30s))
            << lock;
        EXPECT_FALSE(
            fs::exists(profiles() / (platform::office::PersistentProfileName(number) + ".keeper")));
    }
}

// Where no persistent profile can be had (here the cache folder cannot be made), the LibreOffice
// of a temporary profile is kept and adopted as well, and its profile goes with it once it has
// ended idle.
TEST_F(KeptOfficeTest, ALibreOfficeOnATemporaryProfileIsKeptAndGoesWithItsProfileAfterItsTime) {
    // A plain file where the cache folder should be: no directory can be made beneath it.
    const fs::path noCache = dir.path() / "no-cache";
    WriteFile(noCache.string(), "");
    // Short enough to see it end, yet the second conversion must come within these 3 s to adopt
    // the first one's LibreOffice.
    const ProgramEnvironment environment =
        Keeping({{"XDG_CACHE_HOME", noCache.string()}, {"PAGECAST_OFFICE_KEEP", "3"}});
    const auto temporaryProfiles = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(temp())) {
            if (entry.path().filename().string().starts_with("pagecast-profile-"))
                found.push_back(entry.path().filename().string());
        }
        return found;
    };
    const auto offices = [&] {
        return ProcessesWithCommandLine(FileUrl(temp()) + "/pagecast-profile-");
    };
    std::vector<std::string> profile;
    for (int document = 1; document <= 2; ++document) {
        SCOPED_TRACE(document);
        const ProgramRun run = ConvertKeeping(Fixture("report.docx"), out(), environment);
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_EQ(Documents(run.standardError, document == 1 ? "started" : "adopted"),
                  std::vector<int>{document})
            << run.standardError;
        EXPECT_TRUE(Says(run, "LibreOffice kept for the next document")) << run.standardError;
        // Remembered from the first document; the second must find the same single folder, neither
        // a new one nor none.
        if (document == 1)
            profile = temporaryProfiles();
        EXPECT_EQ(temporaryProfiles(), profile) << "one temporary profile serves both";
        EXPECT_EQ(offices().size(), 1u);
    }
    EXPECT_TRUE(WaitFor([&] { return offices().empty(); }, 60s)) << "it ends after its time";
    // Waited for after the process is gone, because the folder is removed in a step of its own.
    EXPECT_TRUE(WaitFor([&] { return temporaryProfiles().empty(); }, 30s))
        << "its profile goes with it";
}

TEST_F(KeptOfficeTest, HostileDocumentsThroughAKeptLibreOfficeReachNothing) {
    LocalWebServer server(ReadFile((fs::path(PAGECAST_FIXTURES) / "red.png").string()));
    // A harmless document first, so that the hostile ones below are adopted by a LibreOffice
    // already running and do not start their own.
    ASSERT_EQ(ConvertKeeping(Fixture("report.docx"), out()).exitCode, 0);
    for (const auto& [fixture, savedAs] :
         {std::pair{"linked.docx", "linked.docx"}, std::pair{"linked.xlsx", "linked.xlsx"},
          std::pair{"linked.odp", "linked-odp.ppt"}}) {
        SCOPED_TRACE(savedAs);
        const fs::path source = dir.path() / savedAs;
        // The fixture's dead link is replaced by an address that answers, so a fetch would leave a
        // request in the server's list.
        ASSERT_TRUE(CopyPackageReplacing((fs::path(PAGECAST_FIXTURES) / fixture).string(),
                                         source.string(), "http://link.invalid/picture.png",
                                         server.Url() + "picture.png"));
        const ProgramRun run = ConvertKeeping(source, out());
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_EQ(Documents(run.standardError, "adopted").size(), 1u) << run.standardError;
    }
    // Asked once, after all three: the server records across the conversions, and one request from
    // any of them fails the test.
    EXPECT_TRUE(server.Requests().empty()) << server.Requests().front();
}

TEST_F(KeptOfficeTest, NoLibreOfficeIsKeptAfterADocumentThatFailedOrTheTimeLimit) {
    ASSERT_EQ(ConvertKeeping(Fixture("report.docx"), out()).exitCode, 0);
    // 3000 equal bytes are no ZIP package, so loading fails although the name says docx.
    WriteFile((dir.path() / "noise.docx").string(), std::string(3000, '\x7f'));
    const ProgramRun failed = ConvertKeeping(dir.path() / "noise.docx", out());
    EXPECT_EQ(failed.exitCode, 255);
    // The first conversion was document 1, so the failing one is document 2 of the same
    // LibreOffice: a kept one was given up, not a fresh one.
    EXPECT_EQ(Documents(failed.standardError, "adopted"), std::vector<int>{2});
    EXPECT_TRUE(Says(failed, "LibreOffice is not kept: a call to it failed"))
        << failed.standardError;
    EXPECT_TRUE(WaitFor([&] { return Offices().empty(); }, 30s)) << "it ends as ever";

    // A kept LibreOffice that stops answering: the next conversion's own time limit ends it.
    ASSERT_EQ(ConvertKeeping(Fixture("report.docx"), out()).exitCode, 0);
    ASSERT_EQ(Offices().size(), 1u);
    // SIGSTOP cannot be caught: the process stays alive and can be adopted, but answers no call.
    for (pid_t office : Offices())
        ::kill(office, SIGSTOP);
    const ProgramRun stopped =
        ConvertKeeping(Fixture("report.docx"), out(), Keeping({{"PAGECAST_OFFICE_TIMEOUT", "3"}}));
    EXPECT_EQ(stopped.exitCode, 255) << stopped.standardError;
    EXPECT_TRUE(Says(stopped, "within the office time limit of 3 s")) << stopped.standardError;
    EXPECT_TRUE(WaitFor([&] { return Offices().empty(); }, 30s));

    // Its profile damaged meanwhile, as by a power loss: the next conversion heals it, and keeps
    // the LibreOffice it started.
    ASSERT_TRUE(WaitFor([&] { return Profile0IsFree(); }, 30s));
    // Done only once the lock is free, so that no process is still using the profile. Cutting the
    // files to zero bytes leaves them present but unreadable as XML.
    for (const auto& entry : fs::recursive_directory_iterator(profiles() / "profile-0")) {
        if (entry.path().filename() == "backenddb.xml")
            fs::resize_file(entry.path(), 0);
    }
    const ProgramRun next = ConvertKeeping(Fixture("report.docx"), out());
    EXPECT_EQ(next.exitCode, 0) << next.standardError;
    // The count is back at 1, as both earlier LibreOffices have ended.
    EXPECT_EQ(Documents(next.standardError, "started"), std::vector<int>{1});
    EXPECT_TRUE(Says(next, "LibreOffice kept for the next document")) << next.standardError;
}

TEST_F(KeptOfficeTest, AnAdoptingPagecastThatIsKilledTakesItsLibreOfficeWithIt) {
    // SIGKILL leaves the adopter no chance to clean up, so its LibreOffice must end without its
    // help; SIGTERM can be handled. Both must come to the same end.
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(ConvertKeeping(Fixture("report.docx"), out()).exitCode, 0);
        ASSERT_FALSE(Offices().empty());
        ChildProgram adopter(Command(Fixture("slides.pptx")), Keeping());
        // Killed any earlier, the adopter might not have taken the LibreOffice yet, and the test
        // would show nothing about adoption.
        ASSERT_TRUE(WaitFor([&] { return Profile0IsAdopted(); }, 60s));
        adopter.Kill(signal);
        // The exit code is ignored, since the program died by the signal. What counts is that the
        // LibreOffice and the profile's lock go too.
        adopter.Wait();
        EXPECT_TRUE(WaitFor([&] { return Offices().empty(); }, 30s));
        EXPECT_TRUE(WaitFor([&] { return Profile0IsFree(); }, 30s));
    }
}

TEST_F(KeptOfficeTest, TwoConversionsAtOnceNeverShareOneLibreOffice) {
    ASSERT_EQ(ConvertKeeping(Fixture("report.docx"), out()).exitCode, 0);
    // Both conversions start while one LibreOffice is waiting. Who gets it is left open; the other
    // may start its own or adopt later.
    ChildProgram a(
        {program().string(), Fixture("slides.pptx").string(), out().string(), "1", "0", "72"},
        Keeping());
    const fs::path second = dir.path() / "out2";
    fs::create_directories(second);
    ChildProgram b(
        {program().string(), Fixture("workbook.xlsx").string(), second.string(), "1", "0", "72"},
        Keeping());
    const ProgramRun runA = a.Wait();
    const ProgramRun runB = b.Wait();
    EXPECT_EQ(runA.exitCode, 0) << runA.standardError;
    EXPECT_EQ(runB.exitCode, 0) << runB.standardError;
    // Each document number of the kept LibreOffice went to one conversion only.
    std::vector<int> adopted = Documents(runA.standardError, "adopted");
    for (int number : Documents(runB.standardError, "adopted"))
        adopted.push_back(number);
    // Sorting brings equal numbers together for adjacent_find. If one adopts document 2 and the
    // other starts its own, the list is {2}; if they take turns it is {2, 3}; {2, 2} would mean
    // that they shared a document's turn.
    std::sort(adopted.begin(), adopted.end());
    EXPECT_EQ(std::adjacent_find(adopted.begin(), adopted.end()), adopted.end());
    EXPECT_EQ(Documents(runA.standardError, "adopted").size() +
                  Documents(runA.standardError, "started").size(),
              1u);
}

TEST_F(KeptOfficeTest, AKeptLibreOfficeNobodyAdoptsEndsAfterItsTimeAndFreesItsProfile) {
    const ProgramRun run =
        ConvertKeeping(Fixture("report.docx"), out(), Keeping({{"PAGECAST_OFFICE_KEEP", "1"}}));
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    // The time in the trace shows that the setting of 1 s replaced the default of 600.
    EXPECT_TRUE(Says(run, "kept for the next document for up to 1 s")) << run.standardError;
    EXPECT_TRUE(WaitFor([&] { return Offices().empty(); }, 30s));
    EXPECT_TRUE(WaitFor([&] { return Profile0IsFree(); }, 30s));
    // Looked for after the lock is free, when whoever kept the LibreOffice has let go of the
    // profile.
    EXPECT_FALSE(fs::exists(profiles() / "profile-0.keeper"));
}

// What a PDF shows: its text and the fonts it draws with (without the subset prefixes, which
// differ from run to run).
std::string WhatThePdfShows(const fs::path& pdf) {
    std::string shown = RunProgram({"/usr/bin/pdftotext", pdf.string(), "-"}).standardOutput;
    std::istringstream fonts(RunProgram({"/usr/bin/pdffonts", pdf.string()}).standardOutput);
    // A set, so that neither the order of the fonts in the PDF nor a font listed twice makes two
    // equal documents differ.
    std::set<std::string> names;
    std::string line;
    std::getline(fonts, line); // the headings
    std::getline(fonts, line);
    while (std::getline(fonts, line)) {
        std::string name = line.substr(0, line.find(' '));
        // "ABCDEF+Times" becomes "Times". A name without a plus sign stays whole: find returns
        // npos, and npos + 1 wraps to 0.
        names.insert(name.substr(name.find('+') + 1));
    }
    for (const std::string& name : names)
        shown += "\nfont " + name;
    return shown;
}

// Documents that leave something of theirs in LibreOffice for the whole process: fonts they
// embed, which would draw every later document's text of the same family.
struct LeavesBehind {
    const char* what;
    const char* fixture;
};
const LeavesBehind kFirstDocuments[] = {
    {"an OpenDocument text under a Word name embedding a font", "font-swap.doc"},
    {"a Word document embedding a font", "font-swap.docx"},
};

// For any document A and any document B, B converted through a LibreOffice kept after A shows
// what B converted alone shows.
TEST_F(KeptOfficeTest, ADocumentAfterAnotherShowsWhatItShowsAlone) {
    // Each family's document written in Times New Roman, the family the fonts above claim.
    std::vector<fs::path> seconds;
    for (const char* fixture : {"report.docx", "workbook.xlsx", "slides.pptx"}) {
        const fs::path second = dir.path() / (std::string("times-") + fixture);
        // The workbook is written in another font than the other two, so the first replacement
        // depends on the fixture; the second, of DejaVu Sans, is the same for all.
        std::string from = std::string(fixture) == "workbook.xlsx" ? "Arial" : "DejaVu Serif";
        ASSERT_TRUE(CopyPackageReplacing(Fixture(fixture).string(), second.string() + ".1", from,
                                         "Times New Roman"));
        // One call makes one replacement from one package into another, so the second reads the
        // first's result under a passing name, removed afterwards.
        ASSERT_TRUE(CopyPackageReplacing(second.string() + ".1", second.string(), "DejaVu Sans",
                                         "Times New Roman"));
        fs::remove(second.string() + ".1");
        seconds.push_back(second);
    }
    // Each second document alone, with no LibreOffice kept.
    std::map<fs::path, std::string> alone;
    for (const fs::path& second : seconds) {
        const fs::path folder = dir.path() / ("alone-" + second.stem().string());
        // With 0 nothing is kept or adopted, so what is recorded here cannot be coloured by
        // another document. It is done before any document with embedded fonts runs.
        ASSERT_EQ(ConvertKeeping(second, folder, Keeping({{"PAGECAST_OFFICE_KEEP", "0"}})).exitCode,
                  0);
        alone[second] = WhatThePdfShows(folder / (second.stem().string() + ".pdf"));
    }
    for (const LeavesBehind& first : kFirstDocuments) {
        for (const fs::path& second : seconds) {
            SCOPED_TRACE(std::string(first.what) + ", then " + second.filename().string());
            const fs::path folder = dir.path() / ("pair-" + second.stem().string());
            // The folder's name depends on the second document only, so it comes up again for the
            // next first document, and an old PDF must not stand in for a new one.
            fs::remove_all(folder);
            const ProgramRun firstRun = ConvertKeeping(Fixture(first.fixture), folder);
            ASSERT_EQ(firstRun.exitCode, 0) << firstRun.standardError;
            // This is what keeps the pair apart: the LibreOffice that loaded the fonts serves no
            // further document, so the second must get another.
            EXPECT_TRUE(Says(firstRun, "LibreOffice is not kept: a document embedded fonts"))
                << firstRun.standardError;
            const ProgramRun secondRun = ConvertKeeping(second, folder);
            ASSERT_EQ(secondRun.exitCode, 0) << secondRun.standardError;
            // Text and font names both count: an embedded font taking the place of Times New Roman
            // could leave the text unchanged and show only in the names.
            EXPECT_EQ(WhatThePdfShows(folder / (second.stem().string() + ".pdf")), alone[second]);
        }
    }
}

} // namespace
