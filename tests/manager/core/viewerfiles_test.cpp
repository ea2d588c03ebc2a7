// The readers of what a status watch or a log request brings back, on
// fixture result files.
#include "manager/core/viewerfiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "cab/cab.h"
#include "manager/core/panelcommands.h"
#include "manager/core/statusupdates.h"
#include "os/fileio.h"
#include "os/profile.h"
#include "package_fixture.h"
#include "shared/imagekit.h"

namespace {

// Writes result files as a viewer would leave them, hands `files` a finished command record and
// checks the panel's fields and what is left on disk. The record's status decides between filling
// and emptying the report, its kind which items are read, and its result folder where they are
// looked for. A push panel's files already lie in that folder, while a pull panel's are first
// moved there from its own folder under `pullRoot`. Several tests call the reader repeatedly on
// one panel, so their later checks depend on what the earlier calls left.
class ViewerFiles : public PackageFixture {
protected:
    void SetUp() override {
        PackageFixture::SetUp();
        // Pull panels have a folder named after their key below this one. The setting has to be in
        // place before a pull result is read.
        pullRoot = data + "/www/status";
        model.HttpdSettings.ViewerStatusFolder = pullRoot;
    }

    QVXDIST_COMMAND_DATA Record(uint32_t status, uint32_t kind, const std::string& folder) {
        QVXDIST_COMMAND_DATA r{};
        r.Status = status;
        r.CommandClass = 1;
        r.Kind = kind;
        r.StartDate = {2026, 3, 2, 10, 0, 0};
        // The end is five seconds after the start, so a report dated from the wrong one of the two
        // would be noticed.
        r.EndDate = {2026, 3, 2, 10, 0, 5};
        qvxdist::SetText(r.ResultFolder, folder, "result folder");
        return r;
    }

    std::string pullRoot;
    CViewerFiles files{model};
};

// One monitor section's lines.
std::string Monitor(const std::string& section, const std::string& model, const char* power,
                    const char* input, const char* signal, const char* hard = "") {
    // The size is the same for every monitor, so a resolution other than 1920x1080 in a result
    // comes from the reader's rules and not from the input.
    return "[" + section + "]\r\nmodel=" + model + "\r\npower=" + power + "\r\ninput=" + input +
           "\r\nsignal=" + signal + "\r\nresw=1920\r\nresh=1080\r\nhard=" + hard + "\r\n";
}

TEST_F(ViewerFiles, MonitorStatusOfOneOrSeveralMonitors) {
    // In a group each monitor's lines begin with a tab, after its number. The text of a single
    // monitor has none.
    const std::string block = "\tModel : LX  Power： ON\r\n\tInput： 1(HD)\r\n";
    const std::string dashes = "-----------------------------------------\r\n";
    struct Case {
        const char* name;
        std::string ini;
        std::string model, power, input, resolution, signal;
        int count;
        std::string text, error;
    };
    // Values that agree across a group are kept, and one that differs becomes ` *** `: models LX
    // and LY do, while the power 1 of both stays 1. In the group with other signals the resolution
    // is starred too, although both sections give 1920x1080. A single monitor leaves the count at
    // 0. A negative count reads no monitor, and its resolution is the bare `x` between an empty
    // width and an empty height.
    const Case cases[] = {
        {"one monitor", Monitor("Panel Control", "LX", "1", "3", "1080p"), "LX", "1", "3",
         "1920x1080", "1080p", 0, "Model : LX  Power： ON\r\nInput： 3(1080p)\r\n", ""},
        {"one monitor, power ERR", Monitor("Panel Control", "LX", "ERR", "NONE", "NONE"), "LX",
         "ERR", "NONE", "1920x1080", "NONE", 0, "Model : LX  Power： ERR\r\nInput： ----\r\n",
         "Retrieving panel status is failed."},
        {"three, the second with PowerErr",
         "[Panel Control]\r\nmodel=MULTI\r\nCount=3\r\n" + Monitor("Panel1", "LX", "1", "1", "HD") +
             Monitor("Panel2", "LX", "1", "1", "HD", "powererr") +
             Monitor("Panel3", "LX", "1", "1", "HD"),
         "LX", "1", "1", "1920x1080", "HD", 3,
         "#1." + block + dashes + "#2." + block + "\tPOWER ERROR\r\n" + dashes + "#3." + block,
         "POWER ERROR"},
        {"two with other inputs and models",
         "[Panel Control]\r\nmodel=MULTI\r\nCount=2\r\n" + Monitor("Panel1", "LX", "1", "1", "HD") +
             Monitor("Panel2", "LY", "1", "2", "HD"),
         " *** ", "1", " *** ", "1920x1080", "HD", 2,
         "#1." + block + dashes + "#2.\tModel : LY  Power： ON\r\n\tInput： 2(HD)\r\n", ""},
        {"two with other signals, one power ERR",
         "[Panel Control]\r\nmodel=MULTI\r\nCount=2\r\n" + Monitor("Panel1", "LX", "1", "1", "HD") +
             Monitor("Panel2", "LX", "ERR", "1", "SD"),
         "LX", " *** ", "1", " *** ", " *** ", 2,
         "#1." + block + dashes + "#2.\tModel : LX  Power： ERR\r\n\tInput： 1(SD)\r\n",
         "Retrieving panel status is failed."},
        {"unknown monitor", Monitor("Panel Control", "UNKNOWN", "1", "1", "HD"), "UNKNOWN", "", "",
         "", "", 0, "", ""},
        {"negative count", "[Panel Control]\r\nmodel=MULTI\r\nCount=-4\r\n", "", "", "", "x", "", 0,
         "", ""},
    };
    const std::string path = work + "/PanelStatus.ini";
    for (const Case& c : cases) {
        testsupport::WriteFile(path, c.ini);
        // A new panel for each case, so no value of the case before can pass for a result.
        CPanelStatus p;
        files.ReadMonitorStatus(p, path);
        EXPECT_EQ(p.PanelModel, c.model) << c.name;
        EXPECT_EQ(p.PanelPower, c.power) << c.name;
        EXPECT_EQ(p.PanelInput, c.input) << c.name;
        EXPECT_EQ(p.PanelResolution, c.resolution) << c.name;
        EXPECT_EQ(p.PanelSignal, c.signal) << c.name;
        EXPECT_EQ(p.PanelCount, c.count) << c.name;
        EXPECT_EQ(p.PanelStatusText, c.text) << c.name;
        EXPECT_EQ(p.PanelStatusError, c.error) << c.name;
    }

    // A count past the cap reads the first 64 monitors.
    std::string many = "[Panel Control]\r\nmodel=MULTI\r\nCount=1000000000\r\n";
    // 70 sections are really there, so the stop after 64 comes from the cap and not from the end
    // of the file.
    for (int i = 1; i <= 70; ++i) {
        many += Monitor("Panel" + std::to_string(i), "LX", "1", "1", "HD");
    }
    testsupport::WriteFile(path, many);
    CPanelStatus p;
    files.ReadMonitorStatus(p, path);
    EXPECT_EQ(p.PanelCount, kMaxViewerMonitors);
    EXPECT_NE(p.PanelStatusText.find("#64."), std::string::npos);
    EXPECT_EQ(p.PanelStatusText.find("#65."), std::string::npos);
}

// A successful watch fills the report from its result folder and moves the
// slot on; cancel and error empty the report and keep the slot.
TEST_F(ViewerFiles, WatchResultFillsTheReportAndMovesTheSlotOnlyOnSuccess) {
    // The imaging kit's loader, standing in: a handle per path loaded.
    const ImageKitEntries savedKit = ImageKitTable;
    // The table takes plain function pointers, so the loader below cannot capture anything and
    // reaches this list only because it is static. A static also outlives the test, hence the
    // `clear()`.
    static std::vector<std::string> loaded;
    loaded.clear();
    // The handle is the number of paths loaded so far, so the first capture gets 1.
    ImageKitTable.IKFileLoad = [](const char* path, int, int, int, int, int, int, int) -> IKHandle {
        loaded.push_back(path);
        return IKHandle(loaded.size());
    };
    ImageKitTable.IKFreeMemory = [](IKHandle) { return 1; };
    // Puts the global table back through a destructor, which also runs when a failed ASSERT leaves
    // the test early.
    struct Restore {
        ImageKitEntries kit;
        ~Restore() { ImageKitTable = kit; }
    } restore{savedKit};
    CPanelStatus& push = *Panel("10.0.0.1");
    const std::string folder = work + "/panelwatch/10.0.0.1-1/0";
    CreateFolderPath(folder);
    // The length is given because the pixel bytes hold zeros that would end a C string: 11 bytes
    // of header and two pixels of 3 bytes make 17.
    testsupport::WriteFile(folder + "/PrintScreen.jpg",
                           std::string("P6\n2 1\n255\n\xFF\x00\x00\x00\x00\xFF", 17));
    testsupport::WriteFile(folder + "/OnAirProgram.ini", "[On Air]\r\nProgram=Morning\r\n");
    testsupport::WriteFile(folder + "/PanelStatus.ini",
                           Monitor("Panel Control", "LX", "0", "2", "NONE"));
    const std::string sysinfo =
        "[PhysicalMemory]\r\nTotal=8192MB\r\n[CPU]\r\nUsage=12%\r\n"
        "[DATA_FOLDER]\r\nTotal=1000MB\r\nFreeSpace=900MB\r\n";
    testsupport::WriteFile(folder + "/SystemInformation.ini", sysinfo);
    testsupport::WriteFile(folder + "/FileVersion.ini", "[Lumelle]\r\nFileVersion=5.2.0.1\r\n");

    int save = 0;
    // 0x368 has five bits set, and the five files above are read. Later calls use fewer: 0x40 asks
    // for the program, 0x100 for the version and 0x140 for both.
    files.ReadWatchResultFiles(push, Record(QVXDIST_STATUS_SUCCESS, 0x368, folder), &save);
    EXPECT_EQ(push.OnAirProgram, "Morning");
    EXPECT_EQ(push.FileVersion, "5.2.0.1");
    EXPECT_EQ(push.PanelPower, "0");
    // Power 0 reads as OFF. The signal NONE leaves the brackets out, so the input is a plain 2.
    EXPECT_EQ(push.PanelStatusText, "Model : LX  Power： OFF\r\nInput： 2\r\n");
    EXPECT_EQ(push.MemoryTotal, "8192MB");
    EXPECT_EQ(push.CpuUsage, "12%");
    EXPECT_EQ(push.DataFolderTotal, "1000MB");
    EXPECT_EQ(push.DataFolderFree, "900MB");
    EXPECT_EQ(push.SystemInfoText, sysinfo);
    EXPECT_EQ(push.CaptureFile, folder + "/PrintScreen.jpg");
    EXPECT_EQ(push.CaptureImage, IKHandle(1)) << "the capture is loaded";
    EXPECT_EQ(loaded, std::vector<std::string>{folder + "/PrintScreen.jpg"});
    EXPECT_EQ(push.ReportDate, os::DateTime(2026, 3, 2, 10, 0, 5));
    EXPECT_EQ(push.WatchFlags & 0x08, 0x08);
    // The first success puts the slot at 0, the second at 1 and the third at 0 again. The error
    // and the cancel after them leave it there.
    EXPECT_EQ(push.WatchSlot, 0);
    EXPECT_EQ(save, 0) << "a push panel's report is no state file";

    // Only the items asked are read; a link in the folder is not followed.
    unlink((folder + "/OnAirProgram.ini").c_str());
    // The old file had to be unlinked first, since a link cannot be made over an existing name. If
    // the link were followed, the program would read as Secret.
    ASSERT_EQ(symlink((data + "/secret.ini").c_str(), (folder + "/OnAirProgram.ini").c_str()), 0);
    testsupport::WriteFile(data + "/secret.ini", "[On Air]\r\nProgram=Secret\r\n");
    // The other files still lie in the folder, yet their fields come out empty: each read starts
    // from an empty report and fills in only what was asked.
    files.ReadWatchResultFiles(push, Record(QVXDIST_STATUS_SUCCESS, 0x40, folder), &save);
    EXPECT_EQ(push.OnAirProgram, "");
    EXPECT_EQ(push.PanelModel, "");
    EXPECT_EQ(push.FileVersion, "");
    EXPECT_EQ(push.CaptureFile, "");
    EXPECT_EQ(push.CaptureImage, 0u);
    EXPECT_EQ(push.WatchSlot, 1);

    // A version is read with the buffer of the other values.
    testsupport::WriteFile(folder + "/FileVersion.ini",
                           "[Lumelle]\r\nFileVersion=" + std::string(600, '9') + "\r\n");
    files.ReadWatchResultFiles(push, Record(QVXDIST_STATUS_SUCCESS, 0x100, folder), &save);
    // 519 of the 600 digits are kept; the rest is cut off without failing the watch.
    EXPECT_EQ(push.FileVersion, std::string(519, '9'));

    for (const uint32_t status : {QVXDIST_STATUS_ERROR, QVXDIST_STATUS_CANCELED}) {
        // Filled again on each round, so the empty fields below were emptied by this very record.
        push.OnAirProgram = "Morning";
        push.FileVersion = "5.2.0.1";
        files.ReadWatchResultFiles(push, Record(status, 0x140, folder), &save);
        EXPECT_EQ(push.OnAirProgram, "");
        EXPECT_EQ(push.FileVersion, "") << status;
        EXPECT_EQ(push.WatchSlot, 0) << status;
    }
    // The cancel is the last status in the loop, so this looks at its result and not at that of
    // the error.
    EXPECT_EQ(push.WatchFlags, 0) << "a cancel clears the flags";

    // A pull panel's files are moved from its pull folder first, never over
    // a file already there; its state file is asked for.
    CPanelStatus& hall = *Panel("@viewer-p");
    const std::string pullFolder = pullRoot + "/@viewer-p";
    const std::string hallFolder = work + "/panelwatch/@viewer-p-1/0";
    // Only the pull folder is made here. The result folder is left to the reader, which has to
    // make it before it can move the files.
    CreateFolderPath(pullFolder);
    testsupport::WriteFile(pullFolder + "/OnAirProgram.ini", "[On Air]\r\nProgram=Evening\r\n");
    testsupport::WriteFile(pullFolder + "/FileVersion.ini", "[Lumelle]\r\nFileVersion=4.9\r\n");
    save = 0;
    files.ReadWatchResultFiles(hall, Record(QVXDIST_STATUS_SUCCESS, 0x140, hallFolder), &save);
    EXPECT_EQ(hall.OnAirProgram, "Evening");
    EXPECT_EQ(hall.FileVersion, "4.9");
    EXPECT_FALSE(os::PathExists(pullFolder + "/OnAirProgram.ini"));
    EXPECT_FALSE(os::PathExists(pullFolder + "/FileVersion.ini"));
    EXPECT_EQ(save, 1);

    // A result folder outside the work folder is neither made nor read.
    const std::string outside = data + "/elsewhere";
    testsupport::WriteFile(pullFolder + "/OnAirProgram.ini", "[On Air]\r\nProgram=Night\r\n");
    files.ReadWatchResultFiles(hall, Record(QVXDIST_STATUS_SUCCESS, 0x40, outside), &save);
    EXPECT_EQ(hall.OnAirProgram, "");
    EXPECT_FALSE(os::PathExists(outside));
    // The file stays in the pull folder: with the result folder refused, the move does not take
    // place either.
    EXPECT_TRUE(os::PathExists(pullFolder + "/OnAirProgram.ini"));
}

TEST_F(ViewerFiles, FilesOverTheBoundAreReadAsFarAsTheirWholeLinesAndLogged) {
    // Set up before the read, so that it catches the lines the read logs.
    testsupport::ErrorLogLines log;
    CPanelStatus& push = *Panel("10.0.0.1");
    const std::string folder = work + "/panelwatch/10.0.0.1-1/0";
    CreateFolderPath(folder);
    // What lies past the bound, and the line it cuts, is not read; what
    // comes before it is.
    const std::string past(os::kOutsideProfileBytes, '\n');
    // Comment lines of 100 bytes: the bound of 65,536 falls inside one.
    std::string comments;
    // 700 lines make 70,000 bytes. The 18 bytes of the CPU section and 655 whole lines end at
    // 65,518, so the bound cuts the next line after 18 bytes.
    for (int i = 0; i < 700; ++i) {
        comments += "; " + std::string(96, 'x') + "\r\n";
    }
    // One file for each way to cross the bound: a key behind it, a section whose only key is
    // behind it, a value complete before it, and a later section lost behind it. The map is also
    // the list of expected log lines.
    const std::map<std::string, std::string> texts = {
        {"PanelStatus.ini", "[Panel Control]\r\nmodel=LX\r\npower=1\r\n" + past + "input=7\r\n"},
        {"OnAirProgram.ini", "[On Air]\r\n" + past + "Program=Late\r\n"},
        {kFileVersionFile, "[Lumelle]\r\nFileVersion=5.2\r\n" + past},
        {"SystemInformation.ini",
         "[CPU]\r\nUsage=12%\r\n" + comments + "[PhysicalMemory]\r\nTotal=8192MB\r\n"},
    };
    for (const auto& [name, text] : texts) {
        testsupport::WriteFile(folder + "/" + name, text);
    }
    // Called without a save mark, which the caller may leave out.
    files.ReadWatchResultFiles(push, Record(QVXDIST_STATUS_SUCCESS, 0x360, folder));
    EXPECT_EQ(push.PanelModel, "LX");
    EXPECT_EQ(push.PanelPower, "1");
    EXPECT_EQ(push.PanelInput, "") << "a key past the bound reads as missing";
    EXPECT_EQ(push.OnAirProgram, "");
    EXPECT_EQ(push.FileVersion, "5.2");
    EXPECT_EQ(push.CpuUsage, "12%");
    EXPECT_EQ(push.MemoryTotal, "");
    const std::string& info = texts.at("SystemInformation.ini");
    EXPECT_LE(push.SystemInfoText.size(), kMaxSystemInfoBytes);
    // What was kept is an unchanged beginning of the file, not a reworked text.
    EXPECT_EQ(info.compare(0, push.SystemInfoText.size(), push.SystemInfoText), 0);
    EXPECT_TRUE(push.SystemInfoText.ends_with("\r\n")) << "the cut line is dropped";
    EXPECT_EQ(push.WatchSlot, 0) << "the watch still counts as done";

    // One line for each file, naming it and its size.
    const std::vector<std::string> errors = log.Lines();
    EXPECT_EQ(errors.size(), texts.size());
    for (const auto& [name, text] : texts) {
        const std::string named =
            folder + "/" + name + " holds " + std::to_string(text.size()) + " bytes";
        // The log line has to begin with the full path and the size of the whole file, not the
        // size of the part that was read.
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
            return e.find(named) == 0;
        })) << named;
    }
}

TEST_F(ViewerFiles, LogFilesAreSortedIntoADatedFolderAndCancelsDeleteWhatIsLeft) {
    CPanelStatus& push = *Panel("10.0.0.1");
    push.FilesFolder = work + "/Files/10.0.0.1";
    CreateFolderPath(push.FilesFolder);
    // A log cabinet holding one file, and the network information.
    const std::string packed = data + "/packed";
    CreateFolderPath(packed);
    testsupport::WriteFile(packed + "/Lumelle.log", "log line");
    // The cabinet is packed under the name the collector looks for. Its content has to end up in a
    // folder of its own, `LumelleLogs`, next to the plain text file.
    ASSERT_TRUE(cab::CreateFromFolder(push.FilesFolder + "/LumelleLog.cab", packed));
    testsupport::WriteFile(push.FilesFolder + "/ipconfig.txt", "IPv4 10.0.0.1");
    push.LogRequestItems = int(LOG_ITEMS_ALL);
    push.LogRequestState = 1;

    int save = 0;
    files.CollectViewerLogs(push, Record(QVXDIST_STATUS_SUCCESS, LOG_ITEMS_ALL, push.FilesFolder),
                            &save);
    // The name comes from the test clock, 09:05:00, and not from the record, which says 10:00.
    const std::string dated = push.FilesFolder + "/20260302-090500";
    EXPECT_EQ(testsupport::ReadFile(dated + "/LumelleLogs/Lumelle.log"), "log line");
    EXPECT_EQ(testsupport::ReadFile(dated + "/ipconfig.txt"), "IPv4 10.0.0.1");
    EXPECT_FALSE(os::PathExists(push.FilesFolder + "/LumelleLog.cab"));
    EXPECT_FALSE(os::PathExists(push.FilesFolder + "/ipconfig.txt"));
    EXPECT_EQ(push.LogsDate, os::DateTime(2026, 3, 2, 9, 5, 0));
    EXPECT_EQ(push.LogRequestState, 0);
    EXPECT_EQ(save, 1);

    // One part asked: the dated folder carries its suffix.
    const time_t later = os::DateTime(2026, 3, 2, 9, 6, 0).ToTimeT();
    // One minute later, so the second request gets a folder of its own.
    os::SetClockForTest([later] { return os::Clock::from_time_t(later); });
    testsupport::WriteFile(push.FilesFolder + "/ipconfig.txt", "again");
    push.LogRequestItems = int(LOG_ITEM_NETWORK);
    files.CollectViewerLogs(push,
                            Record(QVXDIST_STATUS_SUCCESS, LOG_ITEM_NETWORK, push.FilesFolder));
    EXPECT_EQ(testsupport::ReadFile(push.FilesFolder + "/20260302-090600 (Network)/ipconfig.txt"),
              "again");

    // A cancelled pull request deletes what is left in its pull folder.
    CPanelStatus& hall = *Panel("@viewer-p");
    hall.FilesFolder = work + "/Files/@viewer-p";
    const std::string pullFolder = pullRoot + "/@viewer-p";
    CreateFolderPath(pullFolder);
    testsupport::WriteFile(pullFolder + "/dxdiag.txt", "x");
    // A name that is not among the log files, to show that a cancel deletes by known names and
    // does not empty the folder.
    testsupport::WriteFile(pullFolder + "/other.txt", "kept");
    hall.LogRequestItems = int(LOG_ITEMS_ALL);
    hall.LogRequestState = 1;
    files.CollectViewerLogs(hall, Record(QVXDIST_STATUS_CANCELED, LOG_ITEMS_ALL, hall.FilesFolder));
    EXPECT_FALSE(os::PathExists(pullFolder + "/dxdiag.txt"));
    EXPECT_TRUE(os::PathExists(pullFolder + "/other.txt"));
    EXPECT_EQ(hall.LogRequestItems, 0);
    EXPECT_EQ(hall.LogRequestState, 0);

    // An empty FilesFolder is the current folder: nothing is made or deleted.
    CPanelStatus& back = *Panel("10.0.0.2");
    back.LogRequestItems = int(LOG_ITEMS_ALL);
    files.CollectViewerLogs(back, Record(QVXDIST_STATUS_ERROR, LOG_ITEMS_ALL, ""));
    // An error leaves 16, where the success and the cancel above left 0. The request is closed
    // even though there was no folder to work in.
    EXPECT_EQ(back.LogRequestState, 16);
}

}  // namespace
