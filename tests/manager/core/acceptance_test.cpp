// Viewers asking to be registered, on a fixture ViewerInfo.db and Hosts.csv:
// the count, each verdict with its flags and preselection, re-judging after
// rows are deleted, the values a chosen viewer is registered with, and the
// registration loop over the Panel Management tree.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "manager/core/acceptance.h"
#include "manager/core/docsettings.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/paneltable.h"
#include "manager/core/paneltreeops.h"
#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "qvxsqlite/qvxsqlite.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

using marvik::AcceptanceRow;

// Works on real files in a temporary folder. Neither the database nor the panel table exists at
// first: Wait and Panel create them on first use, so a test can also check what happens while one
// is missing.
class Acceptance : public ::testing::Test {
protected:
    // Adds one waiting request. The database is only created when missing, so later calls add to
    // it. Type "1" makes a push viewer and "2" a pull viewer, and the texts are passed on as
    // given, with any quotes around them.
    void Wait(const char* id, const char* type, const char* mac, const char* user = "",
              const char* password = "", const char* port = "21") {
        if (!os::IsRegularFile(db)) {
            ASSERT_NE(QVXSQLITE_MigrateDB(db.c_str()), 0);
        }
        ASSERT_NE(
            QVXSQLITE_SetRequestForAcceptance(db.c_str(), id, type, mac, user, password, port), 0);
    }
    // Adds one panel by opening, changing and saving the whole table, so each call leaves a
    // complete Hosts.csv behind. Before the first save there is no file, and a null path is passed
    // to start from an empty table. The key serves as name and as host key.
    void Panel(const char* key, const char* mac) {
        QVXDB_HANDLE h = QVXDB_OpenHostTable(os::IsRegularFile(hosts) ? hosts.c_str() : nullptr);
        QVXDB_HOST_DATA r{};
        std::strcpy(r.Name, key);
        std::strcpy(r.HostKey, key);
        std::strcpy(r.MacAddress, mac);
        ASSERT_NE(QVXDB_InsertHost(h, -1, &r), 0);
        ASSERT_NE(QVXDB_SaveHostTable(h, hosts.c_str()), 0);
        QVXDB_CloseHostTable(h);
    }
    // Compares ids exactly, so "@UPD" must be written as it was requested. The result refers into
    // the given vector, which has to outlive it. An unknown id records a failure and yields the
    // first row, so the list must not be empty.
    const AcceptanceRow& Row(const std::vector<AcceptanceRow>& rows, const std::string& id) {
        for (const AcceptanceRow& row : rows) {
            if (row.viewerId == id) {
                return row;
            }
        }
        ADD_FAILURE() << id;
        return rows.front();
    }

    testsupport::ScopedTestEnvironment env;
    // Declared before the paths, whose initializers use it.
    testsupport::TempFolder dir;
    std::string db = dir / "ViewerInfo.db";
    std::string hosts = dir / "Hosts.csv";
    std::string groups = dir / "Groups.csv";
    marvik::CViewerInfoDbDll dll;
};

TEST_F(Acceptance, CountsWaitingViewersOrAnswersMinusOne) {
    // Without a database the answer is -1, which keeps "cannot tell" apart from the 0 of an empty
    // database below.
    EXPECT_EQ(marvik::GetPendingAcceptanceCount(dll, db), -1);
    ASSERT_NE(QVXSQLITE_MigrateDB(db.c_str()), 0);
    EXPECT_EQ(marvik::GetPendingAcceptanceCount(dll, db), 0);
    Wait("@a", "2", "001122334455");
    Wait("@b", "1", "001122334466");
    EXPECT_EQ(marvik::GetPendingAcceptanceCount(dll, db), 2);
    dll.ResetRequestFlag(db.c_str(), "@a");
    EXPECT_EQ(marvik::GetPendingAcceptanceCount(dll, db), 1);

    // A function the binding lacks is skipped.
    marvik::CViewerInfoDbDll unbound;
    // One viewer still waits at this point, so -1 and the empty list come from the missing
    // function and not from an empty database.
    unbound.GetViewerInfoTable = nullptr;
    EXPECT_EQ(marvik::GetPendingAcceptanceCount(unbound, db), -1);
    EXPECT_TRUE(marvik::JudgeWaitingViewers(unbound, db, hosts, {}).empty());
}

TEST_F(Acceptance, JudgesEachViewerAgainstThePanels) {
    // Each panel prepares one case: "@upd" asks again with its own address, "@macchg" with a new
    // one, and "other" owns the address that "@stolen" will bring.
    Panel("@upd", "001122334455");
    Panel("@macchg", "AAAAAAAAAAAA");
    Panel("other", "BBBBBBBBBBBB");
    Wait("@new", "2", "CCCCCCCCCCCC");
    // Matches panel "@upd" although the id differs in case and the address comes in quotes.
    Wait("@UPD", "1", "'001122334455'", "'ftp'", "x", "2121");
    Wait("@macchg", "2", "DDDDDDDDDDDD");
    Wait("@stolen", "2", "bbbbbbbbbbbb");
    // Duplicates that differ in case and in a pair of quotes.
    Wait("@dup1", "2", "'eeeeeeeeeeee'");
    Wait("@dup2", "2", "EEEEEEEEEEEE");
    Wait("@nomac", "2", "");

    const auto rows = marvik::JudgeWaitingViewers(dll, db, hosts, {});
    // Also guards Row, which needs a row to return.
    ASSERT_EQ(rows.size(), 7u);
    struct Expect {
        const char* id;
        int verdict;
        uint32_t flags;
        bool preselected;
    };
    // 244 is a new viewer, 247 a known one with its known address, 245 a known id with another
    // address, 242 a new id whose address belongs to another panel, and 243 an address shared by
    // two waiting viewers. Just the rows without conflict or duplicate are preselected.
    const Expect expected[] = {
        {"@new", 244, marvik::kRowNew, true},
        {"@UPD", 247, 0, true},
        {"@macchg", 245, marvik::kRowConflict, false},
        {"@stolen", 242, marvik::kRowNew | marvik::kRowConflict, false},
        {"@dup1", 243, marvik::kRowNew | marvik::kRowDuplicateWaiting, false},
        {"@dup2", 243, marvik::kRowNew | marvik::kRowDuplicateWaiting, false},
        // No address: no conflict with other rows or panels without one.
        {"@nomac", 244, marvik::kRowNew, true},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.id);
        const AcceptanceRow& row = Row(rows, e.id);
        EXPECT_EQ(row.verdictId, e.verdict);
        EXPECT_EQ(row.flags, e.flags);
        EXPECT_EQ(row.preselected, e.preselected);
        // Being new alone does not make a row red; a conflict or a duplicate does.
        EXPECT_EQ(row.IsRed(),
                  (e.flags & (marvik::kRowConflict | marvik::kRowDuplicateWaiting)) != 0);
    }
    // The argument carries the name of the panel that already owns the address.
    EXPECT_EQ(prompt::TextOf({0, Row(rows, "@stolen").verdict, Row(rows, "@stolen").verdictArgs}),
              "New *The same MAC address panel is already registered with another viewer ID  "
              "(\"other\") . Please check once and register.");

    // The row holds display values: the address in pairs with hyphens and without its quotes, and
    // five stars for the one-letter password, so its length does not show.
    const AcceptanceRow& push = Row(rows, "@UPD");
    EXPECT_EQ(push.distTypeId, 249);
    EXPECT_EQ(push.mac, "00-11-22-33-44-55");
    EXPECT_EQ(push.user, "ftp");
    EXPECT_EQ(push.password, "*****");
    EXPECT_EQ(push.port, "2121");
    EXPECT_EQ(push.time.size(), 16u);
    EXPECT_EQ(push.time.find('-'), std::string::npos);
    // A pull viewer shows "N/A" for the FTP values, even though its request was stored with port
    // 21.
    const AcceptanceRow& pull = Row(rows, "@new");
    EXPECT_EQ(pull.distTypeId, 248);
    EXPECT_EQ(pull.user, "N/A");
    EXPECT_EQ(pull.password, "N/A");

    // Chosen before: preselected again whatever the verdict.
    const auto again = marvik::JudgeWaitingViewers(dll, db, hosts, {"@MACCHG"});
    // Earlier choices are matched without regard to case, and here they outweigh the conflict that
    // kept this row unselected above.
    EXPECT_TRUE(Row(again, "@macchg").preselected);

    // Without Hosts.csv every viewer is new, with no registered-MAC check.
    const auto noHosts = marvik::JudgeWaitingViewers(dll, db, dir / "none.csv", {});
    // With no panels to compare, "@UPD" goes from 247 to 244 and "@stolen" from 242 to 244.
    EXPECT_EQ(Row(noHosts, "@UPD").verdictId, 244);
    EXPECT_EQ(Row(noHosts, "@stolen").verdictId, 244);
}

TEST_F(Acceptance, RowsDeletedClearTheDuplicateMarks) {
    // Two pairs share an address, so that deleting one row resolves the first pair and leaves the
    // second as it was.
    Wait("@dup1", "2", "EEEEEEEEEEEE");
    Wait("@dup2", "2", "eeeeeeeeeeee");
    Wait("@dup3", "2", "FFFFFFFFFFFF");
    Wait("@dup4", "2", "FFFFFFFFFFFF");
    auto rows = marvik::JudgeWaitingViewers(dll, db, hosts, {});
    ASSERT_EQ(rows.size(), 4u);
    // Only the list loses the row; the request stays in the database, and the new judgement works
    // from the remaining rows alone.
    rows.erase(rows.begin());  // @dup1
    marvik::RejudgeAfterDelete(rows);
    EXPECT_EQ(Row(rows, "@dup2").verdictId, 244);
    EXPECT_EQ(Row(rows, "@dup2").flags, marvik::kRowNew);
    // Losing the duplicate mark does not select the row; that is left to the operator.
    EXPECT_FALSE(Row(rows, "@dup2").preselected);
    EXPECT_EQ(Row(rows, "@dup3").verdictId, 243);
    // The indexes close up: three rows remain, so the last one moves from 3 to 2.
    EXPECT_EQ(Row(rows, "@dup4").index, 2);
}

TEST_F(Acceptance, RegisterArraysPerKindOfViewer) {
    std::string encoded;
    // The password is stored encoded and in quotes. It must come back as "pa'ss": outer quotes
    // removed, then decoded, with the inner apostrophe kept.
    EncodePassword("pa'ss", encoded);
    Wait("@push", "1", "'0A0B0C0D0E0F'", "'user'", ("'" + encoded + "'").c_str(), "2121");
    Wait("@pull", "2", "001122334455");
    // An apostrophe within the id must not disturb the lookup; the address found for it below
    // proves that the request was read.
    Wait("@o'neil", "2", "00AABBCCDDEE");
    CInstallSettings install;
    install.DefaultFtpUserName = "deflt";
    install.DefaultFtpPassword = "defpw";

    marvik::RegisterArrays a;
    // "@gone" never asked. It still gets a row, with no kind or address and with the
    // installation's FTP defaults.
    for (const char* id : {"@push", "@pull", "@gone", "@o'neil"}) {
        marvik::AddRegisterRow(dll, db, id, install, a);
    }
    // The arrays run in parallel: one index means the same viewer in each of them, so a viewer
    // without a value adds an empty text instead of being left out.
    ASSERT_EQ(a.viewerId.size(), 4u);
    EXPECT_EQ(a.panelKind, (std::vector<std::string>{"", "PC-HTTP-PULL", "", "PC-HTTP-PULL"}));
    EXPECT_EQ(a.macAddress,
              (std::vector<std::string>{"0A0B0C0D0E0F", "001122334455", "", "00AABBCCDDEE"}));
    // The defaults fill in for "@gone" only; pull viewers keep their FTP values empty.
    EXPECT_EQ(a.ftpUser, (std::vector<std::string>{"user", "", "deflt", ""}));
    EXPECT_EQ(a.ftpPassword, (std::vector<std::string>{"pa'ss", "", "defpw", ""}));
    EXPECT_EQ(a.ftpPort, (std::vector<std::string>{"2121", "", "21", ""}));
}

// The list as the loop sees it: the preselected rows are chosen; "Register
// All" unless told otherwise.
class ListOfWaiting : public marvik::CAcceptanceSeam {
public:
    // Keeps a reference to the binding, which must outlive this object, but its own copies of the
    // paths.
    ListOfWaiting(const marvik::CViewerInfoDbDll& dll, std::string db, std::string hosts)
        : m_dll(dll), m_db(std::move(db)), m_hosts(std::move(hosts)) {}
    // Plays the operator: the first closeAfter showings are answered, the next one is closed. That
    // closing ends the loop, which otherwise returns to the list while viewers wait. The closed
    // showing counts too, so closeAfter = 1 ends with shown = 2. The rows are judged afresh each
    // time and so reflect what was registered in between.
    bool ShowAcceptance(marvik::RegisterArrays& chosen, bool& oneByOne) override {
        ++shown;
        if (shown > closeAfter) {
            return false;
        }
        chosen.Clear();
        for (const auto& row : marvik::JudgeWaitingViewers(m_dll, m_db, m_hosts, {})) {
            if (row.preselected) {
                marvik::AddRegisterRow(m_dll, m_db, row.viewerId, CInstallSettings{}, chosen);
            }
        }
        // The parameter hides the member of the same name, hence this->.
        oneByOne = this->oneByOne;
        return true;
    }
    // Notes the id and also resets the flag in the database, so a test can check both the order of
    // the calls and the remaining count.
    void ResetRequestFlag(const std::string& id) override {
        reset.push_back(id);
        m_dll.ResetRequestFlag(m_db.c_str(), id.c_str());
    }
    int PendingAcceptanceCount() override { return marvik::GetPendingAcceptanceCount(m_dll, m_db); }

    int shown = 0;
    int closeAfter = 100;
    bool oneByOne = false;
    std::vector<std::string> reset;

private:
    const marvik::CViewerInfoDbDll& m_dll;
    std::string m_db;
    std::string m_hosts;
};

// Answers for the dialogs without opening any. With no panel function set, the panel dialog counts
// as cancelled; selectGroup has to be set before a group is asked for, because calling an empty
// std::function throws.
class NoWindows : public marvik::CPanelDialogSeam {
public:
    std::function<bool(marvik::SelectGroupValues&)> selectGroup;
    std::function<bool(marvik::PanelInfoValues&)> panel;
    bool ShowPanelInfo(marvik::PanelInfoValues& v) override { return panel && panel(v); }
    bool ShowCreateGroup(marvik::GroupDialogValues&) override { return false; }
    bool ShowSelectGroup(marvik::SelectGroupValues& v) override { return selectGroup(v); }
    bool ShowPluginPanelInfo(marvik::PluginPanelValues&) override { return false; }
    int ChooseTerminalType(const std::vector<std::string>&) override { return -1; }
};

// The members are built in the order written and hand references to one another: the table needs
// the tree and the prompt, and ops needs all of those before it. Keep that order when adding one.
class AcceptanceLoop : public Acceptance {
protected:
    testsupport::ScriptedPrompt prompt;
    marvik::PanelTreeModel tree;
    int notices = 0;
    // The last argument runs when the table gives notice of a change; counting the calls shows how
    // often it was saved.
    marvik::CPanelTableService table{tree, prompt, hosts, groups, [this] { ++notices; }};
    CMarvikDocModel doc;
    NoWindows dialogs;
    marvik::CPanelTreeOps ops{tree, table, doc, prompt, dialogs, [](const std::string&) {}};
    ListOfWaiting list{dll, db, hosts};
};

TEST_F(AcceptanceLoop, RegisterAllPutsViewersInTheChosenGroup) {
    marvik::PanelNode* group = table.InsertGroupRecord("Arrivals", 0);
    ASSERT_NE(group, nullptr);
    const uint32_t groupId = group->item->GroupId;
    Wait("@k1", "2", "001122334455");
    Wait("@k2", "1", "001122334466", "u", "", "21");
    // Refused without the dialog: stays waiting.
    Wait("@k 3", "2", "001122334477");
    // Stays -1 if the group dialog never comes; 0 means it came with group 0 proposed.
    int askedDefault = -1;
    dialogs.selectGroup = [&](marvik::SelectGroupValues& v) {
        askedDefault = static_cast<int>(v.nGroupId);
        v.nGroupId = groupId;
        return true;
    };
    list.closeAfter = 1;
    ops.RegisterAcceptedViewers(list);
    EXPECT_EQ(askedDefault, 0);
    // Only registered viewers have their request flag reset, which leaves "@k 3" as the one still
    // counted below.
    EXPECT_EQ(list.reset, (std::vector<std::string>{"@k1", "@k2"}));
    // One viewer still waits, so the list came again (and was closed).
    EXPECT_EQ(list.shown, 2);
    EXPECT_EQ(marvik::GetPendingAcceptanceCount(dll, db), 1);
    for (const char* id : {"@k1", "@k2"}) {
        marvik::PanelNode* node = ops.FindPanel(id);
        ASSERT_NE(node, nullptr) << id;
        EXPECT_EQ(node->item->GroupId, groupId);
    }
    EXPECT_EQ(ops.FindPanel("@k1")->item->PluginId, "PC-HTTP-PULL");
    EXPECT_EQ(ops.FindPanel("@k2")->item->FtpUser, "u");
}

// "Register All" stores its panels, new and updated, in one save of the
// panel table; when that save fails, no viewer counts as registered.
TEST_F(AcceptanceLoop, RegisterAllSavesTheTableOnceOrRegistersNobody) {
    Panel("@k0", "001122334400");
    // Panel wrote to the file behind the tree's back, so the tree must be loaded for "@k0" to be
    // found and updated.
    tree.Load(groups, hosts, true);
    const uint32_t groupId = table.InsertGroupRecord("Arrivals", 0)->item->GroupId;
    Wait("@k0", "2", "001122334400");  // an update: the panel becomes a pull panel
    Wait("@k1", "2", "001122334455");
    Wait("@k2", "1", "001122334466", "u", "", "21");
    dialogs.selectGroup = [&](marvik::SelectGroupValues& v) {
        v.nGroupId = groupId;
        return true;
    };
    list.closeAfter = 1;
    // Taken after the setup, so that notices from creating the group do not count.
    const int noticesBefore = notices;
    ops.RegisterAcceptedViewers(list);
    EXPECT_EQ(notices - noticesBefore, 1) << "one save, one notice to the other programs";
    EXPECT_EQ(list.reset, (std::vector<std::string>{"@k0", "@k1", "@k2"}));
    // Read back from the file, as the tree alone would not prove that anything was saved.
    QVXDB_HANDLE h = QVXDB_OpenHostTable(hosts.c_str());
    ASSERT_NE(h, 0u);
    // "@k0" is updated in place and two panels are added; 4 would mean that it was stored twice.
    EXPECT_EQ(QVXDB_GetHostCount(h), 3);
    QVXDB_HOST_DATA r{};
    ASSERT_GE(QVXDB_FindHost(h, "@k0", &r), 0);
    EXPECT_STREQ(r.PluginId, "PC-HTTP-PULL");
    QVXDB_CloseHostTable(h);

    // The table cannot be saved (a folder took its name): the viewers stay
    // waiting and the tree shows what the tables hold.
    Wait("@k3", "2", "001122334477");
    Wait("@k4", "2", "001122334488");
    // The file has to go first, as mkdir fails on a name in use. A folder of that name makes
    // saving fail even for root, whom permission bits would not stop.
    ASSERT_TRUE(os::RemoveTree(hosts, dir.Path()));
    ASSERT_EQ(::mkdir(hosts.c_str(), 0755), 0);
    list.reset.clear();
    // closeAfter is still 1, so without this the list would be closed at once and nothing would be
    // tried.
    list.shown = 0;
    ops.RegisterAcceptedViewers(list);
    EXPECT_TRUE(list.reset.empty());
    EXPECT_EQ(marvik::GetPendingAcceptanceCount(dll, db), 2);
    // The failed panels must not linger in the tree, while the group, kept in its own table, is
    // still there.
    EXPECT_EQ(ops.FindPanel("@k3"), nullptr);
    EXPECT_NE(ops.FindGroup(groupId), nullptr);
}

TEST_F(AcceptanceLoop, OneByOneThroughTheDialogAndCancelledGroupChoice) {
    Wait("@k1", "2", "001122334455");
    Wait("@k2", "2", "001122334466");
    list.oneByOne = true;
    int shownDialogs = 0;
    // Runs once per chosen viewer. The proposed name is the host key without its first character,
    // "k1" for "@k1", and a pull viewer arrives with bPush at 0.
    dialogs.panel = [&](marvik::PanelInfoValues& v) {
        ++shownDialogs;
        EXPECT_EQ(v.strName, v.strHostKey.substr(1));
        EXPECT_EQ(v.bPush, 0);
        // The operator cancels the second.
        return shownDialogs == 1;
    };
    list.closeAfter = 1;
    ops.RegisterAcceptedViewers(list);
    EXPECT_EQ(shownDialogs, 2);
    // The cancelled "@k2" keeps its request, which is why the list is shown a second time.
    EXPECT_EQ(list.reset, std::vector<std::string>{"@k1"});
    EXPECT_EQ(list.shown, 2);

    // "Register All" with the group choice cancelled: the list again at once.
    list.oneByOne = false;
    list.shown = 0;
    // Two showings are answered and both end at the cancelled group choice; the third is closed,
    // which makes 3. "@k2" is still waiting afterwards.
    list.closeAfter = 2;
    dialogs.selectGroup = [](marvik::SelectGroupValues&) { return false; };
    ops.RegisterAcceptedViewers(list);
    EXPECT_EQ(list.shown, 3);
    EXPECT_EQ(marvik::GetPendingAcceptanceCount(dll, db), 1);
}

}  // namespace
