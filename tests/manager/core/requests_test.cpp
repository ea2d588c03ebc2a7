// Requests of other programs: the grammar on the examples operators' tools
// send, carried out through a recording target in arrival order, the
// commands the window posts (coalesced), the bounds on what a sender can
// make the manager hold or log, and the policy for report paths.
#include "manager/core/requests.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/testsupport.h"

using namespace requests;

namespace {

// Gives a report kind the word the expected call lines use. With no default in the switch, a
// compiler that warns on unhandled enumerators can point out a kind added later.
const char* KindName(ReportKind kind) {
    switch (kind) {
        case ReportKind::Schedule:
            return "SCHEDULE";
        case ReportKind::Program:
            return "PROGRAM";
        case ReportKind::Telop:
            return "TELOP";
        case ReportKind::Updater:
            return "UPDATER";
        case ReportKind::PanelStatus:
            return "PANELSTATUS";
        case ReportKind::BasicInfo:
            return "BASICINFO";
    }
    return "?";
}

// A call becomes one line with its name and arguments, in the order made, so comparing the calls
// vector checks order, arguments and the absence of extra calls at once. Log lines go to a vector
// of their own and do not disturb that comparison.
class RecordingTarget : public CRequestTarget {
public:
    void ExportStatusXml(ReportKind kind, const std::string& path) override {
        calls.push_back(std::string("xml ") + KindName(kind) + " " + path);
    }
    void ExportStatusHtml(ReportKind kind, const std::string& path) override {
        calls.push_back(std::string("html ") + KindName(kind) + " " + path);
    }
    void WritePanelAlertSummary(const std::string& path) override {
        calls.push_back("alert " + path);
    }
    void PressMainViewButton(int id) override { calls.push_back("button " + std::to_string(id)); }
    bool SendToPlugin(const std::string& id, const std::string& text) override {
        calls.push_back("plugin " + id + " " + text);
        // The call is recorded before the answer, so a plug-in other than ABC still appears in
        // calls although the router is told false.
        return id == "ABC";
    }
    bool RereadNextAccessTime(const std::string& key) override {
        calls.push_back("next " + key);
        return true;
    }
    void ViewerAddressesDone() override { calls.push_back("viewers done"); }
    void RefreshAll() override { calls.push_back("refresh"); }
    void Log(const std::string& line) override { log.push_back(line); }

    std::vector<std::string> calls;
    std::vector<std::string> log;
};

// The router is built from the policy before the constructor body adds the export folder, so the
// tests rely on it seeing later changes to the policy. Target and policy are declared before the
// router and so outlive it.
class Requests : public ::testing::Test {
protected:
    Requests() {
        exportDir = dir / "export";
        mkdir(exportDir.c_str(), 0755);
        policy.AddAllowedFolder(exportDir);
    }
    // Receives each text, then runs the posted commands in posting order.
    std::vector<std::string> Run(const std::vector<std::string>& texts) {
        std::vector<int> posted;
        for (const std::string& text : texts) {
            // Receive returns 0 when no command needs posting, as when one already stands for the
            // queue. Collecting the ids first means that all texts have arrived before the first
            // command runs.
            if (int command = router.Receive(text)) {
                posted.push_back(command);
            }
        }
        for (int command : posted) {
            router.RunCommand(command);
        }
        return target.calls;
    }

    testsupport::TempFolder dir;
    std::string exportDir;
    CExportPathPolicy policy;
    RecordingTarget target;
    CRequestRouter router{target, policy};
};

}  // namespace

TEST_F(Requests, EachExampleDoesWhatItsSenderMeans) {
    const std::string x = exportDir;
    // The MRVKCTRL: prefix must match in case, so the lower-case form is an unknown text and ends
    // in a refresh; a blank right after the prefix spoils the request. Verbs and report kinds
    // ignore case, but WATCHAUTO does not. Its value is taken as a number: 1 and -3 are nonzero
    // and press 139, while x presses 140. The SCHEDULE verb writes HTML and has no TELOP report.
    struct Case {
        std::string text;
        // The complete list of calls; an empty one means the text is dropped without even a
        // refresh. In viewer texts the key follows the first '-' after the colon: 1-X gives X,
        // -X-Y gives X-Y, and X alone has no key but still ends with viewers done.
        std::vector<std::string> calls;
    } cases[] = {
        {"MRVKCTRL:PUT SCHEDULE," + x + "/s.xml", {"xml SCHEDULE " + x + "/s.xml"}},
        {"mrvkctrl:PUT SCHEDULE," + x + "/s.xml", {"refresh"}},
        {"MRVKCTRL:put schedule , " + x + "/a.xml", {"xml SCHEDULE " + x + "/a.xml"}},
        {"MRVKCTRL:Put BasicInfo," + x + "/b.xml", {"xml BASICINFO " + x + "/b.xml"}},
        {"MRVKCTRL:PUT NOSUCH," + x + "/b.xml", {}},
        {"MRVKCTRL: PUT SCHEDULE," + x + "/a.xml", {}},
        {"MRVKCTRL:PUT", {}},
        {"MRVKCTRL:CONTROL WATCHAUTO,1", {"button 139"}},
        {"MRVKCTRL:CONTROL watchauto,1", {}},
        {"MRVKCTRL:CONTROL WATCHAUTO,x", {"button 140"}},
        {"MRVKCTRL:control WATCHAUTO, -3", {"button 139"}},
        {"MRVKCTRL:SCHEDULE PANELSTATUS," + x + "/p.htm", {"html PANELSTATUS " + x + "/p.htm"}},
        {"MRVKCTRL:SCHEDULE program," + x + "/p.htm", {"html PROGRAM " + x + "/p.htm"}},
        {"MRVKCTRL:SCHEDULE TELOP," + x + "/p.htm", {}},
        {"PLUGIN:ABC,hello", {"plugin ABC PLUGIN:ABC,hello"}},
        {"PLUGIN:ABC", {"plugin ABC PLUGIN:ABC"}},
        {"PLUGIN:,x", {}},
        {"VIEWER IPADDR UPDATED:1-X", {"next X", "viewers done"}},
        {"VIEWER IPADDR UPDATED:-X-Y", {"next X-Y", "viewers done"}},
        {"VIEWER IPADDR UPDATED:X", {"viewers done"}},
        {"PANELALERT:   " + x + "/alert.txt  \r\n", {"alert " + x + "/alert.txt"}},
        {"", {"refresh"}},
        {"HELLO", {"refresh"}},
    };
    for (const Case& c : cases) {
        target.calls.clear();
        EXPECT_EQ(Run({c.text}), c.calls) << c.text;
    }
}

TEST_F(Requests, QueuedRequestsRunInArrivalOrderAndOneCommandServesAQueue) {
    const std::string x = exportDir;
    // Commands are posted for the first text of each queue only.
    EXPECT_EQ(router.Receive("MRVKCTRL:CONTROL WATCHAUTO,1"), ID_CONTROL_REQUESTS);
    // PUT and CONTROL share one queue, so the command posted for the first text covers this one as
    // well.
    EXPECT_EQ(router.Receive("MRVKCTRL:PUT TELOP," + x + "/t.xml"), 0);
    EXPECT_EQ(router.Receive("PLUGIN:ABC,1"), ID_PLUGIN_REQUESTS);
    EXPECT_EQ(router.Receive("MRVKCTRL:CONTROL WATCHAUTO,0"), 0);
    EXPECT_EQ(router.Receive("PLUGIN:DEF,2"), 0);
    // Order holds within a queue, not across the two: WATCHAUTO,0 arrived after the first plug-in
    // text but runs before it, because the control command takes its whole queue.
    router.RunCommand(ID_CONTROL_REQUESTS);
    router.RunCommand(ID_PLUGIN_REQUESTS);
    EXPECT_EQ(target.calls,
              (std::vector<std::string>{"button 139", "xml TELOP " + x + "/t.xml", "button 140",
                                        "plugin ABC PLUGIN:ABC,1", "plugin DEF PLUGIN:DEF,2"}));
    // Emptied: the next text posts again.
    EXPECT_EQ(router.Receive("MRVKCTRL:CONTROL WATCHAUTO,1"), ID_CONTROL_REQUESTS);
}

TEST_F(Requests, AFloodOfUnknownTextsGivesOneRefreshAndFullQueuesDropTheRest) {
    int posted = 0;
    for (int i = 0; i < 10000; ++i) {
        posted += router.Receive("junk " + std::to_string(i)) != 0;
    }
    EXPECT_EQ(posted, 1);
    // Running the refresh ends the coalescing; without this step the next junk text would still
    // return 0.
    router.RunCommand(ID_REFRESH_REQUEST);
    EXPECT_EQ(target.calls, std::vector<std::string>{"refresh"});
    EXPECT_EQ(router.Receive("junk"), ID_REFRESH_REQUEST);

    // The last 50 texts find the queue full, so the count stops at the limit.
    for (size_t i = 0; i < kMaxQueuedTexts + 50; ++i) {
        router.Receive("PLUGIN:ABC," + std::to_string(i));
    }
    EXPECT_EQ(router.QueuedCount(), kMaxQueuedTexts);
}

TEST_F(Requests, WhatASenderCanMakeTheManagerHoldOrLogIsBounded) {
    // More than 64 KiB is refused as a whole.
    EXPECT_EQ(router.Receive(std::string(kMaxRequestBytes + 1, 'a')), 0);
    EXPECT_EQ(router.QueuedCount(), 0u);
    ASSERT_EQ(target.log.size(), 1u);

    // Read up to the first zero byte; a plug-in text is capped.
    EXPECT_EQ(RequestText(std::string("PLUGIN:ABC,x\0MRVKCTRL:", 22)), "PLUGIN:ABC,x");
    // The text has 11 + kMaxRequestBytes - 20 bytes, 9 under the intake limit, so it is accepted
    // and the plug-in cap is what shortens it.
    router.Receive("PLUGIN:ABC," + std::string(kMaxRequestBytes - 20, 'p'));
    router.RunCommand(ID_PLUGIN_REQUESTS);
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].size(), std::string("plugin ABC ").size() + kMaxPluginTextBytes);

    // The intake line: control characters escaped, length capped.
    EXPECT_EQ(IntakeLogLine("A\r\n: ERROR: x\\"),
              "[Message WM_COPYDATA] A\\x0D\\x0A: ERROR: x\\x5C");
    std::string line = IntakeLogLine(std::string(5000, 'z'));
    EXPECT_LT(line.size(), kMaxLoggedTextBytes + 64);
    EXPECT_NE(line.find("(5000 bytes)"), std::string::npos);
}

TEST_F(Requests, ReportPathsMustLieInAnExportFolderAndNamePlainFiles) {
    const std::string x = exportDir;
    mkdir((x + "/sub").c_str(), 0755);
    testsupport::WriteFile(dir / "outside.txt", "keep");
    symlink((dir / "outside.txt").c_str(), (x + "/link.xml").c_str());
    // Points at the folder above the export folder, so out/s.xml looks nested but would land
    // outside.
    symlink(dir.Path().c_str(), (x + "/out").c_str());
    // A report file need not exist yet, but its parent folder must. A path with \"..\" is refused
    // even where it would lead back inside, as sub/../s.xml does, and so is one that ends in a
    // folder or passes through a link.
    struct Case {
        std::string path;
        bool allowed;
    } cases[] = {
        {x + "/s.xml", true},
        {x + "/sub/s.xml", true},
        {"relative/s.xml", false},
        {"", false},
        {x + "/../outside.txt", false},
        {x + "/sub/../s.xml", false},
        {x + "/missing/s.xml", false},
        {x + "/sub", false},
        {x + "/", false},
        {x + "/link.xml", false},
        {x + "/out/s.xml", false},
        {dir / "s.xml", false},
        {"/etc/passwd", false},
    };
    for (const Case& c : cases) {
        // Check returns the reason for a refusal, so an empty string means the path is allowed.
        EXPECT_EQ(policy.Check(c.path).empty(), c.allowed)
            << c.path << ": " << policy.Check(c.path);
    }

    // Refused requests do nothing and say why in the log.
    target.log.clear();
    Run({"MRVKCTRL:PUT SCHEDULE,/etc/passwd", "PANELALERT:" + x + "/link.xml"});
    EXPECT_TRUE(target.calls.empty());
    int refusals = 0;
    for (const std::string& l : target.log) {
        // Searching from position 0 matches the tag at the start of a line only, so other log
        // lines are not counted.
        refusals += l.rfind("[Request refused]", 0) == 0;
    }
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(testsupport::ReadFile(dir / "outside.txt"), "keep");
}

TEST_F(Requests, FoldersListedInTheIniWidenThePolicy) {
    testsupport::TempFolder other;
    testsupport::WriteFile(dir / "Marvik.ini",
                           "[Requests]\r\nExportDirs= " + other.Path() + " ;relative;;\r\n");
    CExportPathPolicy fromIni;
    fromIni.AddFoldersFromIni(dir / "Marvik.ini");
    // Blanks around an entry are trimmed, and the relative and empty entries are dropped, which
    // leaves one folder of the four parts.
    EXPECT_EQ(fromIni.Folders(), std::vector<std::string>{other.Path()});
    EXPECT_TRUE(fromIni.Check(other / "r.xml").empty());
    EXPECT_FALSE(fromIni.Check(exportDir + "/r.xml").empty());
}
