/*
 * Exercises the host, group and reservation tables through the QVXDB_ calls, from single round
 * trips to long random runs. Put and MakeHost build zero-padded records, so a whole record can be
 * compared with memcmp, bytes after a text's terminator included. The random tests and those with
 * crafted keys keep a plain vector of records beside the table: a linear scan of it predicts
 * whether a change is accepted, an accepted change goes to both, and the Expect...Match helpers
 * then compare records and lookups. Contents reach a new handle only through a saved file, so a
 * save has to come before the close and the next open.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "os/text.h"
#include "qvxdb/qvxdb.h"
#include "tests/support/craftedkeys.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Zeroes the whole field before copying, so no bytes of an older, longer text stay behind the
// terminator to upset a memcmp of the record. At most width - 1 bytes are copied, which keeps the
// last byte zero; the cut counts bytes and not characters. The text must not point into the field
// itself, since that is wiped first.
void Put(char* field, size_t width, const char* text) {
    std::memset(field, 0, width);
    std::memcpy(field, text, std::min(std::strlen(text), width - 1));
}

// A panel whose every field differs from its neighbours', with texts that
// need escaping (commas, backslashes) and multi-byte characters.
QVXDB_HOST_DATA MakeHost(int n) {
    // The result depends on n alone, so a test can build the same record again from its number
    // instead of keeping it.
    QVXDB_HOST_DATA h{};
    std::string s = std::to_string(n);
    h.GroupId = 7 + n;
    Put(h.Name, sizeof h.Name, ("Panel, \\lobby\\ 東京 " + s).c_str());
    Put(h.HostKey, sizeof h.HostKey, ("host-" + s).c_str());
    // A one-digit n is padded with a zero: 2 gives 00AB00CD0002 and 42 gives 00AB00CD0042, both of
    // 12 digits. From 100 on the text grows to 13 digits, which the tests accept since they treat
    // the address as plain text.
    Put(h.MacAddress, sizeof h.MacAddress,
        ("00AB00CD00" + std::string(s.size() < 2 ? "0" : "") + s).c_str());
    Put(h.FtpUser, sizeof h.FtpUser, "user");
    Put(h.FtpPassword, sizeof h.FtpPassword, "p,w\\d");
    h.FtpPort = 21;
    h.Reserved = 3;
    h.PowerControl = 1;
    h.PowerOnHour = 7;
    h.PowerOnMinute = 55;
    h.PowerOnSecond = 0;
    h.PowerOffHour = 23;
    h.PowerOffMinute = 5;
    // The largest unsigned 32-bit value; reading it back through a signed or narrower type would
    // change it and show in the comparison.
    h.PowerOffSecond = 4294967295u;
    Put(h.Comment1, sizeof h.Comment1, "first");
    // An empty text between two filled ones: a reader that dropped empty fields would shift the
    // rest of the record by one.
    Put(h.Comment2, sizeof h.Comment2, "");
    // The text ends in a comma, so the last one has to be told apart from the comma that separates
    // the fields.
    Put(h.Comment3, sizeof h.Comment3, "a,b,c,");
    Put(h.PluginId, sizeof h.PluginId, "PC-HTTP-PULL");
    Put(h.Custom1, sizeof h.Custom1, "2");
    // A lone backslash as the whole text: written without escaping, it would swallow the separator
    // after it.
    Put(h.Custom2, sizeof h.Custom2, "\\");
    h.ClockSync = 1;
    h.ClockSyncHour = 3;
    h.ClockSyncMinute = 30;
    h.ClockSyncSecond = 0;
    return h;
}

TEST(QvxdbTables, HostRecordsRoundTripByteExactThroughSaveAndOpen) {
    TempFolder dir;
    std::string path = dir / "Hosts.csv";
    QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
    ASSERT_NE(t, 0u);
    std::vector<QVXDB_HOST_DATA> written;
    for (int i = 0; i < 3; ++i) {
        written.push_back(MakeHost(i));
        // Index -1 appends, so record i of the table is written[i]; the comparison after the
        // reopening relies on that order.
        ASSERT_TRUE(QVXDB_InsertHost(t, -1, &written.back()));
    }
    ASSERT_TRUE(QVXDB_SaveHostTable(t, path.c_str()));
    ASSERT_TRUE(QVXDB_CloseHostTable(t));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the owner may read and write the saved file; the mask 0777 leaves the file type bits
    // out of the comparison.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the table holds FTP passwords";

    t = QVXDB_OpenHostTable(path.c_str());
    ASSERT_NE(t, 0u) << QVXDB_GetLastErrorMessage();
    ASSERT_EQ(QVXDB_GetHostCount(t), 3);
    for (int i = 0; i < 3; ++i) {
        QVXDB_HOST_DATA back;
        // Filling the buffer with a nonzero pattern first makes a byte that QVXDB_GetHost leaves
        // unwritten show up in the memcmp below.
        std::memset(&back, 0xCC, sizeof back);
        ASSERT_TRUE(QVXDB_GetHost(t, i, &back));
        EXPECT_EQ(std::memcmp(&back, &written[size_t(i)], sizeof back), 0) << "record " << i;
    }
    QVXDB_CloseHostTable(t);
}

TEST(QvxdbTables, GroupAndReserveRecordsRoundTripByteExact) {
    TempFolder dir;
    QVXDB_HANDLE g = QVXDB_OpenGroupTable(nullptr);
    QVXDB_GROUP_DATA group{};
    Put(group.Name, sizeof group.Name, "Floor, 1\\");
    group.ParentId = 0;
    // The insert writes the ID it assigns back into group, so the memcmp after reopening covers
    // the ID too. The reservation below, inserted with Id 0, works the same way.
    ASSERT_TRUE(QVXDB_InsertGroup(g, -1, &group));
    ASSERT_TRUE(QVXDB_SaveGroupTable(g, (dir / "Groups.csv").c_str()));
    QVXDB_CloseGroupTable(g);

    QVXDB_HANDLE r = QVXDB_OpenReserveTable(nullptr);
    QVXDB_RESERVE_DATA res{};
    Put(res.Title, sizeof res.Title, "Morning");
    Put(res.Path, sizeof res.Path, "/data/Reserve/pkg,1");
    res.Year = 2026;
    res.Month = 12;
    res.Day = 14;
    // A negative number among the fields checks that the sign survives the text form.
    res.Hour = -1;
    res.PowerOnFirst = 1;
    Put(res.Host, sizeof res.Host, "@viewer");
    res.ScheduleFlag = 1;
    ASSERT_TRUE(QVXDB_InsertReserve(r, -1, &res));
    ASSERT_TRUE(QVXDB_SaveReserveTable(r, (dir / "Reserve.csv").c_str()));
    QVXDB_CloseReserveTable(r);

    g = QVXDB_OpenGroupTable((dir / "Groups.csv").c_str());
    QVXDB_GROUP_DATA groupBack{};
    ASSERT_TRUE(QVXDB_GetGroup(g, 0, &groupBack));
    EXPECT_EQ(std::memcmp(&groupBack, &group, sizeof group), 0);
    QVXDB_CloseGroupTable(g);
    r = QVXDB_OpenReserveTable((dir / "Reserve.csv").c_str());
    QVXDB_RESERVE_DATA resBack{};
    ASSERT_TRUE(QVXDB_GetReserve(r, 0, &resBack));
    EXPECT_EQ(std::memcmp(&resBack, &res, sizeof res), 0);
    QVXDB_CloseReserveTable(r);
}

TEST(QvxdbTables, StoredTextsAreCutOnCharacterBoundariesAndCleanedAfterTheZero) {
    QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
    QVXDB_HOST_DATA h = MakeHost(1);
    // No terminator at all: 32 bytes of three-byte characters and one 'x'
    // cut at 31 bytes must not leave half a character.
    std::string key;
    for (int i = 0; i < 10; ++i)
        key += "東";
    key += "xx";
    ASSERT_EQ(key.size(), 32u);
    // Fills all 32 bytes of the field, leaving no room for a terminator. The table has to stop at
    // the field's end by itself and keep 31 bytes: ten characters of three bytes and one 'x'.
    std::memcpy(h.HostKey, key.data(), 32);
    // Garbage after the terminator of the name.
    std::memset(h.Name, 'Z', sizeof h.Name);
    // Three bytes are copied, the terminator among them; the bytes from index 3 on still hold 'Z'
    // when the record is handed over, and the loop below expects zeros there.
    std::memcpy(h.Name, "ok", 3);
    ASSERT_TRUE(QVXDB_InsertHost(t, -1, &h));
    QVXDB_HOST_DATA back{};
    ASSERT_TRUE(QVXDB_GetHost(t, 0, &back));
    EXPECT_EQ(std::string(back.HostKey), key.substr(0, 31));
    EXPECT_EQ(std::string(back.Name), "ok");
    for (size_t i = 3; i < sizeof back.Name; ++i) {
        ASSERT_EQ(back.Name[i], 0) << "byte " << i;
    }

    // A cut that would fall inside a character steps back before it.
    QVXDB_HOST_DATA h2 = MakeHost(2);
    std::string key2 = "a";
    for (int i = 0; i < 11; ++i)
        key2 += "東";  // 34 bytes
    // Of these 32 bytes, the 'a' and ten whole characters take 1 + 10 * 3 = 31; the last byte is
    // only the first of the eleventh character and must not be stored.
    std::memcpy(h2.HostKey, key2.data(), 32);
    ASSERT_TRUE(QVXDB_InsertHost(t, -1, &h2));
    ASSERT_TRUE(QVXDB_GetHost(t, 1, &back));
    EXPECT_EQ(std::string(back.HostKey), key2.substr(0, 31));
    QVXDB_CloseHostTable(t);
}

TEST(QvxdbTables, FindsPanelsByHostKeyAndMacWithoutRegardToCase) {
    QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
    for (int i = 0; i < 5; ++i) {
        QVXDB_HOST_DATA h = MakeHost(i);
        ASSERT_TRUE(QVXDB_InsertHost(t, -1, &h));
    }
    QVXDB_HOST_DATA out{};
    EXPECT_EQ(QVXDB_FindHost(t, "HOST-3", &out), 3);
    EXPECT_STREQ(out.HostKey, "host-3");
    // The output record may be null when only the index matters; -1 means that no record matches.
    EXPECT_EQ(QVXDB_FindHost(t, "host-9", nullptr), -1);
    EXPECT_EQ(QVXDB_FindHostByMac(t, "00ab00cd0002", &out), 2);
    EXPECT_STREQ(out.HostKey, "host-2");
    EXPECT_EQ(QVXDB_FindHostByMac(t, "", nullptr), -1);

    // The lookups follow deletions and insertions in the middle.
    ASSERT_TRUE(QVXDB_DeleteHost(t, 1));
    EXPECT_EQ(QVXDB_FindHost(t, "host-3", nullptr), 2);
    EXPECT_EQ(QVXDB_FindHost(t, "host-1", nullptr), -1);
    QVXDB_HOST_DATA front = MakeHost(42);
    ASSERT_TRUE(QVXDB_InsertHost(t, 0, &front));
    EXPECT_EQ(QVXDB_FindHost(t, "host-42", nullptr), 0);
    EXPECT_EQ(QVXDB_FindHost(t, "host-3", nullptr), 3);
    // and replacements
    QVXDB_HOST_DATA renamed = MakeHost(3);
    Put(renamed.HostKey, sizeof renamed.HostKey, "renamed");
    // The replacement must both drop the old key from the lookup and add the new one, without
    // moving the record.
    ASSERT_TRUE(QVXDB_SetHost(t, 3, &renamed));
    EXPECT_EQ(QVXDB_FindHost(t, "host-3", nullptr), -1);
    EXPECT_EQ(QVXDB_FindHost(t, "RENAMED", nullptr), 3);
    QVXDB_CloseHostTable(t);
}

TEST(QvxdbTables, RefusesAHostKeyThatDiffersOnlyInCase) {
    QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
    QVXDB_HOST_DATA a = MakeHost(1);
    QVXDB_HOST_DATA b = MakeHost(2);
    Put(b.HostKey, sizeof b.HostKey, "HOST-1");
    ASSERT_TRUE(QVXDB_InsertHost(t, -1, &a));
    EXPECT_FALSE(QVXDB_InsertHost(t, -1, &b));
    // A refused insert has to leave a reason behind, not just return false.
    EXPECT_NE(std::string(QVXDB_GetLastErrorMessage()), "");
    Put(b.HostKey, sizeof b.HostKey, "host-2");
    ASSERT_TRUE(QVXDB_InsertHost(t, -1, &b));
    Put(b.HostKey, sizeof b.HostKey, "Host-1");
    // Record 1 asks for the key of record 0 in another case. The refusal applies to a replacement
    // just as to an insert, and record 1 keeps host-2.
    EXPECT_FALSE(QVXDB_SetHost(t, 1, &b));
    // A record may keep its own key in another case.
    Put(a.HostKey, sizeof a.HostKey, "HOST-1");
    // The check for a taken key has to leave out the record being replaced, or no panel could be
    // changed without being given a new key.
    EXPECT_TRUE(QVXDB_SetHost(t, 0, &a));
    EXPECT_EQ(QVXDB_GetHostCount(t), 2);
    QVXDB_CloseHostTable(t);
}

TEST(QvxdbTables, AKeyHeldTwiceByAHandEditedFileIsRefusedToEveryOtherRecord) {
    TempFolder dir;
    std::string path = dir / "Hosts.csv";
    QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
    // Inserted with three distinct keys, because an insert refuses a second holder; the duplicate
    // can only be brought in by editing the saved text. Panel 7 becomes record 1.
    for (int i : {1, 7, 2}) {
        QVXDB_HOST_DATA h = MakeHost(i);
        ASSERT_TRUE(QVXDB_InsertHost(t, -1, &h));
    }
    ASSERT_TRUE(QVXDB_SaveHostTable(t, path.c_str()));
    QVXDB_CloseHostTable(t);
    std::string text = ReadFile(path);
    // Both texts are six bytes long and differ from host-1 in case only, so records 0 and 1 end up
    // with the same key as far as lookups go. Opening such a file has to succeed.
    text.replace(text.find("host-7"), 6, "HOST-1");
    WriteFile(path, text);

    t = QVXDB_OpenHostTable(path.c_str());
    ASSERT_NE(t, 0u) << QVXDB_GetLastErrorMessage();
    EXPECT_EQ(QVXDB_FindHost(t, "host-1", nullptr), 0) << "the first of the two";
    QVXDB_HOST_DATA h = MakeHost(1);
    // Leaving out record 0 itself is not enough here: the check must go on past the first holder
    // and find record 1.
    EXPECT_FALSE(QVXDB_SetHost(t, 0, &h)) << "record 1 holds the key as well";
    EXPECT_FALSE(QVXDB_SetHost(t, 2, &h));
    Put(h.HostKey, sizeof h.HostKey, "host-9");
    // Gives up record 0's share of the key, which leaves record 1 as the single holder and lets
    // its own replacement pass below.
    EXPECT_TRUE(QVXDB_SetHost(t, 0, &h));
    Put(h.HostKey, sizeof h.HostKey, "host-1");
    EXPECT_TRUE(QVXDB_SetHost(t, 1, &h)) << "now the only holder";
    QVXDB_CloseHostTable(t);
}

TEST(QvxdbTables, RecordsStayExactThroughManyReplacementsDeletionsAndInserts) {
    TempFolder dir;
    QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
    std::vector<QVXDB_HOST_DATA> expected;
    for (int i = 0; i < 40; ++i) {
        expected.push_back(MakeHost(i));
        ASSERT_TRUE(QVXDB_InsertHost(t, -1, &expected.back()));
    }
    for (int round = 0; round < 30; ++round) {
        // Replaces 14 of the 40 records in each round, at indexes 0, 3, up to 39, while the others
        // must stay as they are.
        for (size_t i = 0; i < expected.size(); i += 3) {
            QVXDB_HOST_DATA& h = expected[i];
            // The comment grows by 7 bytes a round, from 0 to 196 in round 28, and drops to 203 %
            // 200 = 3 in round 29. Records therefore both grow and shrink in place, which would
            // damage their neighbours if space were reused wrongly.
            Put(h.Comment2, sizeof h.Comment2, std::string(size_t(round * 7 % 200), 'c').c_str());
            h.PowerOnMinute = uint32_t(round);
            ASSERT_TRUE(QVXDB_SetHost(t, int(i), &h));
        }
        if (round % 5 == 0) {
            // Happens in rounds 0, 5 and so on up to 25. The table is asked first because the
            // index is worked out from the size of expected, which must still be the size before
            // the deletion.
            ASSERT_TRUE(QVXDB_DeleteHost(t, round % int(expected.size())));
            expected.erase(expected.begin() + round % int(expected.size()));
            // Numbers from 100 up cannot clash with the first 40 panels or with each other, so the
            // insert has to succeed and the size returns to 40.
            QVXDB_HOST_DATA h = MakeHost(100 + round);
            ASSERT_TRUE(QVXDB_InsertHost(t, 1, &h));
            expected.insert(expected.begin() + 1, h);
        }
    }
    ASSERT_TRUE(QVXDB_SaveHostTable(t, (dir / "Hosts.csv").c_str()));
    QVXDB_CloseHostTable(t);
    t = QVXDB_OpenHostTable((dir / "Hosts.csv").c_str());
    ASSERT_EQ(QVXDB_GetHostCount(t), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        QVXDB_HOST_DATA back;
        ASSERT_TRUE(QVXDB_GetHost(t, int(i), &back));
        EXPECT_EQ(std::memcmp(&back, &expected[i], sizeof back), 0) << "record " << i;
        // The keys are all distinct, so the first match for a record's key is the record itself,
        // even after the reopening.
        EXPECT_EQ(QVXDB_FindHost(t, expected[i].HostKey, nullptr), int(i));
    }
    QVXDB_CloseHostTable(t);
}

TEST(QvxdbTables, InsertGroupAssignsIdsAndTheTreeIsWalkedByParent) {
    QVXDB_HANDLE t = QVXDB_OpenGroupTable(nullptr);
    // Appends a group under the given parent and returns the ID that the insert wrote into the
    // record. Callers need that ID to hang further groups below it, so parents have to be added
    // before their children.
    auto add = [&](const char* name, uint32_t parent) {
        QVXDB_GROUP_DATA g{};
        g.GroupId = 0;
        Put(g.Name, sizeof g.Name, name);
        g.ParentId = parent;
        EXPECT_TRUE(QVXDB_InsertGroup(t, -1, &g));
        EXPECT_NE(g.GroupId, 0u);
        return g.GroupId;
    };
    uint32_t a = add("A", 0);
    uint32_t b = add("B", 0);
    uint32_t a1 = add("A1", a);
    add("B1", b);
    uint32_t a2 = add("A2", a);
    add("A1x", a1);
    EXPECT_NE(a, b);
    EXPECT_NE(a1, a2);

    // Walk the whole tree into "name(children...)" form.
    std::function<std::string(int)> walk = [&](int first) {
        std::string out;
        for (int i = first; i >= 0; i = QVXDB_GetNextSiblingGroup(t, i)) {
            QVXDB_GROUP_DATA g{};
            EXPECT_TRUE(QVXDB_GetGroup(t, i, &g));
            out += g.Name;
            int child = QVXDB_GetFirstChildGroup(t, i);
            if (child >= 0) {
                out += "(" + walk(child) + ")";
            }
            out += " ";
        }
        return out;
    };
    // Index -1 asks for the first group at the top, one whose parent ID is 0. A space follows each
    // group, also the last of its level: A1 holds only A1x and becomes "A1(A1x ) ", and A2 then
    // gives "A2 ", all within the brackets of A.
    EXPECT_EQ(walk(QVXDB_GetFirstChildGroup(t, -1)), "A(A1(A1x ) A2 ) B(B1 ) ");

    QVXDB_GROUP_DATA found{};
    // The table order is A, B, A1, B1, A2, A1x, so A2 has index 4. A lookup by ID returns this
    // position, not the ID.
    EXPECT_EQ(QVXDB_FindGroup(t, a2, &found), 4);
    EXPECT_STREQ(found.Name, "A2");
    EXPECT_EQ(QVXDB_FindGroup(t, 999, nullptr), -1);
    // IDs are not handed out twice while their group exists.
    ASSERT_TRUE(QVXDB_DeleteGroup(t, 0));
    uint32_t c = add("C", 0);
    // The ID of A is not in the list, as its group has just been deleted.
    for (uint32_t used : {b, a1, a2})
        EXPECT_NE(c, used);
    QVXDB_CloseGroupTable(t);
}

TEST(QvxdbTables, AReplacedGroupKeepsAnIdOfItsOwnSoTheSavedTableOpensAgain) {
    TempFolder dir;
    QVXDB_HANDLE t = QVXDB_OpenGroupTable(nullptr);
    QVXDB_GROUP_DATA a{}, b{};
    Put(a.Name, sizeof a.Name, "A");
    Put(b.Name, sizeof b.Name, "B");
    ASSERT_TRUE(QVXDB_InsertGroup(t, -1, &a));
    ASSERT_TRUE(QVXDB_InsertGroup(t, -1, &b));
    QVXDB_GROUP_DATA changed = b;
    // ID 0 and the ID of the other group must be refused, as a saved file with either of them
    // would not open again.
    for (uint32_t id : {0u, a.GroupId}) {
        changed.GroupId = id;
        EXPECT_FALSE(QVXDB_SetGroup(t, 1, &changed)) << id;
    }
    changed.GroupId = b.GroupId;
    Put(changed.Name, sizeof changed.Name, "B renamed");
    EXPECT_TRUE(QVXDB_SetGroup(t, 1, &changed));
    changed.GroupId = 40;
    EXPECT_TRUE(QVXDB_SetGroup(t, 1, &changed)) << "a free ID may be taken";
    ASSERT_TRUE(QVXDB_SaveGroupTable(t, (dir / "Groups.csv").c_str()));
    QVXDB_CloseGroupTable(t);
    t = QVXDB_OpenGroupTable((dir / "Groups.csv").c_str());
    ASSERT_NE(t, 0u) << QVXDB_GetLastErrorMessage();
    QVXDB_GROUP_DATA next{};
    ASSERT_TRUE(QVXDB_InsertGroup(t, -1, &next));
    // The next ID is one past the largest in the file, 40 + 1, and not the number of groups plus
    // one.
    EXPECT_EQ(next.GroupId, 41u);
    QVXDB_CloseGroupTable(t);
}

TEST(QvxdbTables, AGroupThatIsItsOwnParentDoesNotLoopTheWalk) {
    TempFolder dir;
    // The columns are group ID, name and parent ID. Group 2 names itself as parent, so it belongs
    // neither to the top nor below any other group.
    WriteFile(dir / "Groups.csv", "1,Top,0,\r\n2,Self,2,\r\n3,Child,1,\r\n");
    QVXDB_HANDLE t = QVXDB_OpenGroupTable((dir / "Groups.csv").c_str());
    ASSERT_NE(t, 0u);
    EXPECT_EQ(QVXDB_GetFirstChildGroup(t, -1), 0);
    EXPECT_EQ(QVXDB_GetFirstChildGroup(t, 0), 2);
    // The only record with parent 2 is group 2 itself. Returning it would send a recursive walk
    // into the same group for ever.
    EXPECT_EQ(QVXDB_GetFirstChildGroup(t, 1), -1);
    EXPECT_EQ(QVXDB_GetNextSiblingGroup(t, 0), -1);
    // Its siblings are its own children after it.
    EXPECT_EQ(QVXDB_GetNextSiblingGroup(t, 1), -1);

    // A group that comes to name itself, and stops, without a new parent
    // ID: of three groups under the missing group 5, the middle one takes 5
    // as its own ID and gives it back.
    WriteFile(dir / "Groups.csv", "1,Top,0,\r\n2,Other,5,\r\n3,Child,5,\r\n4,Last,5,\r\n");
    t = QVXDB_OpenGroupTable((dir / "Groups.csv").c_str());
    ASSERT_NE(t, 0u);
    EXPECT_EQ(QVXDB_GetNextSiblingGroup(t, 1), 2);
    QVXDB_GROUP_DATA g{};
    ASSERT_TRUE(QVXDB_GetGroup(t, 2, &g));
    g.GroupId = 5;
    // Only the ID changes here while the parent stays 5. Links between siblings that were rebuilt
    // on a change of parent alone would still contain Child.
    ASSERT_TRUE(QVXDB_SetGroup(t, 2, &g));  // Child: 5, parent 5
    EXPECT_EQ(QVXDB_GetNextSiblingGroup(t, 1), 3) << "Child is no sibling any more";
    // Child now has ID 5, so Other and Last, which named a missing group until now, are its
    // children. The first is Other at index 1, although it stands before its parent in the table.
    EXPECT_EQ(QVXDB_GetFirstChildGroup(t, 2), 1);
    EXPECT_EQ(QVXDB_GetNextSiblingGroup(t, 2), 3);
    g.GroupId = 3;
    // With its old ID Child no longer names itself, so it has to return between Other and Last,
    // where its index puts it.
    ASSERT_TRUE(QVXDB_SetGroup(t, 2, &g));  // back: 3, parent 5
    EXPECT_EQ(QVXDB_GetNextSiblingGroup(t, 1), 2);
    EXPECT_EQ(QVXDB_GetNextSiblingGroup(t, 2), 3);
    QVXDB_CloseGroupTable(t);
}

TEST(QvxdbTables, ReservationsGetIdsAndAreFoundById) {
    QVXDB_HANDLE t = QVXDB_OpenReserveTable(nullptr);
    QVXDB_RESERVE_DATA r{};
    ASSERT_TRUE(QVXDB_InsertReserve(t, -1, &r));
    int first = r.Id;
    // The first insert wrote its ID into r; without the reset, the second would ask for that same
    // ID and be refused instead of getting a new one.
    r.Id = 0;
    ASSERT_TRUE(QVXDB_InsertReserve(t, -1, &r));
    EXPECT_NE(r.Id, first);
    QVXDB_RESERVE_DATA dup{};
    dup.Id = first;
    // An insert with a nonzero ID asks for just that one, and fails if a reservation holds it
    // already.
    EXPECT_FALSE(QVXDB_InsertReserve(t, -1, &dup));
    EXPECT_EQ(QVXDB_FindReserve(t, r.Id, nullptr), 1);
    ASSERT_TRUE(QVXDB_DeleteReserve(t, 0));
    EXPECT_EQ(QVXDB_FindReserve(t, first, nullptr), -1);
    // Deleting record 0 moves the second reservation from index 1 to 0, and the lookup has to
    // follow.
    EXPECT_EQ(QVXDB_FindReserve(t, r.Id, nullptr), 0);
    // Past the largest ID no new one is made up; a free one may still be given.
    QVXDB_RESERVE_DATA last{};
    last.Id = INT32_MAX;
    ASSERT_TRUE(QVXDB_InsertReserve(t, -1, &last));
    QVXDB_RESERVE_DATA next{};
    // The next ID would be one past INT32_MAX, which does not fit. The insert has to fail with a
    // reason rather than wrap to a negative number or search for a gap.
    EXPECT_FALSE(QVXDB_InsertReserve(t, -1, &next));
    EXPECT_NE(std::string(QVXDB_GetLastErrorMessage()), "");
    next.Id = 5;
    EXPECT_TRUE(QVXDB_InsertReserve(t, -1, &next));
    QVXDB_CloseReserveTable(t);
}

TEST(QvxdbTables, BadTableFilesFailWithAReasonAndALogLine) {
    TempFolder dir;
    std::string good = "1,Top,0,\r\n";
    struct Case {
        const char* what;
        std::string text;  // empty: no file
    };
    // Most cases put a valid record first, so the open has to reach the second line to fail.
    // 4294967296 is one more than 32 unsigned bits hold, and a name of 256 bytes is one more than
    // the 255 accepted at the end of the test. The length 12 is given so that the string does not
    // end at its zero byte.
    const Case cases[] = {
        {"missing file", ""},
        {"too few fields", good + "2,Short,\r\n"},
        {"too many fields", good + "2,Long,0,9,\r\n"},
        {"not a number", good + "x,Name,0,\r\n"},
        {"negative", good + "-2,Name,0,\r\n"},
        {"number too large", good + "4294967296,Name,0,\r\n"},
        {"over-long name", good + "2," + std::string(256, 'n') + ",0,\r\n"},
        {"zero byte", good + std::string("2,N\0ame,0,\r\n", 12)},
        {"repeated group ID", good + "1,Again,0,\r\n"},
        {"group ID zero", "0,Zero,0,\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir / "Groups.csv";
        // Clears what the previous case wrote, so an empty text really means that no file exists.
        std::remove(path.c_str());
        if (!c.text.empty()) {
            WriteFile(path, c.text);
        }
        // Created anew for each case, just before the open, so that the count below belongs to
        // this one failure. Exactly one line is expected: neither silence nor the same error
        // logged at several levels.
        testsupport::ErrorLogLines log;
        EXPECT_EQ(QVXDB_OpenGroupTable(path.c_str()), 0u);
        EXPECT_NE(std::string(QVXDB_GetLastErrorMessage()), "");
        EXPECT_EQ(log.Lines().size(), 1u);
        if (!c.text.empty()) {
            EXPECT_EQ(ReadFile(path), c.text) << "the file must stay untouched";
        }
    }
    // The longest allowed name and LF line ends are fine.
    WriteFile(dir / "ok.csv", "1,Top,0,\n2," + std::string(255, 'n') + ",1\n");
    QVXDB_HANDLE t = QVXDB_OpenGroupTable((dir / "ok.csv").c_str());
    ASSERT_NE(t, 0u) << QVXDB_GetLastErrorMessage();
    EXPECT_EQ(QVXDB_GetGroupCount(t), 2);
    // The failed opens above left messages; a successful call has to clear them, so that callers
    // do not read an old reason.
    EXPECT_STREQ(QVXDB_GetLastErrorMessage(), "");
    QVXDB_CloseGroupTable(t);
}

// A line of more fields than a record has is refused with the number it
// has, counted past the record's fields as they are split: escaped commas
// join a field, a last comma ends the line.
TEST(QvxdbTables, ALineOfTooManyFieldsIsRefusedWithItsCount) {
    TempFolder dir;
    const std::string path = dir / "Groups.csv";
    struct Case {
        const char* what;
        std::string line;
        // The closing period belongs to the searched text, so that "found 4." cannot match a
        // longer number starting with 4.
        const char* found;
    };
    // In the second case the escaped comma joins x and y, while the two backslashes are one
    // escaped backslash, so the comma after them separates: 2, N, 0, the joined text, z and w make
    // 6. In the last case 100000 backslashes pair up into 50000 escaped ones, so the comma after
    // them ends field 4.
    const Case cases[] = {
        {"one field more", "2,Long,0,9,", "found 4."},
        {"escaped commas after the last field", "2,N,0,x\\,y\\\\,z,w", "found 6."},
        {"no last comma", "2,N,0,,x", "found 5."},
        {"a line of commas", std::string(100000, ','), "found 100000."},
        {"a line of escaped commas", "2,N,0," + std::string(100000, '\\') + ",", "found 4."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, "1,Top,0,\r\n" + c.line + "\r\n");
        EXPECT_EQ(QVXDB_OpenGroupTable(path.c_str()), 0u);
        const std::string error = QVXDB_GetLastErrorMessage();
        EXPECT_NE(error.find("at line 2: expected 3 fields, " + std::string(c.found)),
                  std::string::npos)
            << error;
    }
}

TEST(QvxdbTables, HandlesOfOneKindAreRefusedByTheOthers) {
    QVXDB_HANDLE hosts = QVXDB_OpenHostTable(nullptr);
    QVXDB_GROUP_DATA g{};
    EXPECT_FALSE(QVXDB_GetGroup(hosts, 0, &g));
    EXPECT_EQ(QVXDB_GetGroupCount(hosts), -1);
    // The wrong close must fail without touching the table: the right one still succeeds on the
    // next line.
    EXPECT_FALSE(QVXDB_CloseGroupTable(hosts));
    EXPECT_TRUE(QVXDB_CloseHostTable(hosts));
    EXPECT_FALSE(QVXDB_CloseHostTable(hosts)) << "a closed handle is gone";
    // Handle 0 is what a failed open returns. Counts report a refused handle with -1, so that it
    // cannot be taken for an empty table with 0 records.
    EXPECT_EQ(QVXDB_GetHostCount(0), -1);
}

TEST(QvxdbTables, AFailedSaveIsReportedAndLogged) {
    TempFolder dir;
    QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
    QVXDB_HOST_DATA h = MakeHost(1);
    QVXDB_InsertHost(t, -1, &h);
    // Watches the log only from here on, so the one line expected below comes from the save.
    testsupport::ErrorLogLines log;
    // The parent folders do not exist, so the file cannot be created; the save is expected not to
    // make them.
    EXPECT_FALSE(QVXDB_SaveHostTable(t, (dir / "no/such/folder/Hosts.csv").c_str()));
    EXPECT_EQ(log.Lines().size(), 1u);
    QVXDB_CloseHostTable(t);
}

// Random sequences of changes, each followed by every query, compared with
// a plain scan of a copy of the records kept beside the table. Small value
// pools make keys, MAC addresses, IDs and parents repeat, and the mix of
// inserts (appended, at the front, in the middle) and deletions leaves the
// table in every shape its lookups have to follow.
struct Random {
    // A fixed seed repeats the same run each time, so the seed and step named in a failure are
    // enough to reach it again.
    explicit Random(unsigned seed) : rng(seed) {}
    // Gives 0 to n - 1, and 0 for an empty range, which also avoids a division by zero. The plain
    // remainder is used because the standard fixes the output of mt19937 but not that of the
    // distribution classes, so all platforms see the same sequence.
    int Below(int n) { return n <= 0 ? 0 : int(rng() % unsigned(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    // -1 (append), 0 or a middle position of a table of `size` rows.
    int InsertIndex(int size) {
        // About half of the picks append. The middle choice covers 0 to size, so it can also name
        // the place just after the last row by its index; on an empty table it falls back to -1.
        const int pick = Below(4);
        return pick == 0 ? 0 : pick == 1 && size > 0 ? Below(size + 1) : -1;
    }
    std::mt19937 rng;
};

// Replaces the caller's handle by one opened from the saved file, so what follows runs on lookups
// built by the open and not by single changes. An ASSERT leaves only this function, and t is 0 if
// the open failed, so the random tests look at HasFatalFailure afterwards. Record cannot be
// deduced from the arguments and has to be named in the call.
template <class Record>
void SaveAndReopen(QVXDB_HANDLE& t, const std::string& path, int (*save)(QVXDB_HANDLE, const char*),
                   QVXDB_HANDLE (*open)(const char*), int (*close)(QVXDB_HANDLE)) {
    ASSERT_TRUE(save(t, path.c_str())) << QVXDB_GetLastErrorMessage();
    close(t);
    t = open(path.c_str());
    ASSERT_NE(t, 0u) << QVXDB_GetLastErrorMessage();
}

// The model's answer to a lookup: the lowest index whose key, or MAC address if mac is set, equals
// the text without regard to ASCII case, else -1. An empty text matches the first row with an
// empty field, which callers must rule out where the table does not do so.
int FirstByKey(const std::vector<QVXDB_HOST_DATA>& rows, const std::string& key, bool mac) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (os::EqualsNoCaseAscii(mac ? rows[i].MacAddress : rows[i].HostKey, key)) {
            return int(i);
        }
    }
    return -1;
}

// Whether a row other than `except` holds the nonempty key.
bool KeyTaken(const std::vector<QVXDB_HOST_DATA>& rows, const std::string& key, int except) {
    // An empty key skips the loop and is never taken, so several panels may go without one.
    // Inserts pass -1 as except, which matches no row; replacements pass their own index, so a row
    // does not block itself.
    for (size_t i = 0; i < rows.size() && !key.empty(); ++i) {
        if (int(i) != except && os::EqualsNoCaseAscii(rows[i].HostKey, key)) {
            return true;
        }
    }
    return false;
}

// Compares the count, each record byte by byte, and both lookups for the given texts. The queries
// should include texts that no row holds, to catch entries left over after a change. Failures are
// fatal only within this function, so the caller has to check for them.
void ExpectHostsMatch(QVXDB_HANDLE t, const std::vector<QVXDB_HOST_DATA>& rows,
                      const std::vector<std::string>& keys, const std::vector<std::string>& macs) {
    ASSERT_EQ(QVXDB_GetHostCount(t), int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        QVXDB_HOST_DATA back;
        ASSERT_TRUE(QVXDB_GetHost(t, int(i), &back));
        ASSERT_EQ(std::memcmp(&back, &rows[i], sizeof back), 0) << "record " << i;
    }
    for (const std::string& key : keys) {
        QVXDB_HOST_DATA out{};
        // An empty host key is a valid question here and finds the first panel without a key,
        // unlike an empty MAC address below.
        const int expected = FirstByKey(rows, key, false);
        ASSERT_EQ(QVXDB_FindHost(t, key.c_str(), &out), expected) << "key " << key;
        if (expected >= 0) {
            ASSERT_EQ(std::memcmp(&out, &rows[size_t(expected)], sizeof out), 0);
        }
    }
    for (const std::string& mac : macs) {
        // An empty MAC address finds nothing, even while rows with an empty one exist; the plain
        // scan would return the first of them.
        const int expected = mac.empty() ? -1 : FirstByKey(rows, mac, true);
        ASSERT_EQ(QVXDB_FindHostByMac(t, mac.c_str(), nullptr), expected) << "MAC " << mac;
    }
}

TEST(QvxdbTables, PanelLookupsMatchAPlainScanThroughRandomChanges) {
    const std::vector<std::string> keys = {"", "a", "A", "b", "host-1", "HOST-1", "@v", "c", "d"};
    const std::vector<std::string> macs = {"", "00AA", "00aa", "11BB", "22CC"};
    TempFolder dir;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random random(seed);
        // Start from a hand-edited file that holds a key twice.
        const std::string path = dir / "Hosts.csv";
        std::vector<QVXDB_HOST_DATA> rows;
        QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
        // The model gets the keys a, a and b and one shared MAC address at once. The table takes
        // the unmodified panels, as it would refuse the second a, and receives the same values
        // through the edited file below.
        for (int i = 0; i < 3; ++i) {
            rows.push_back(MakeHost(i));
            Put(rows.back().HostKey, sizeof rows.back().HostKey, i == 2 ? "b" : "a");
            Put(rows.back().MacAddress, sizeof rows.back().MacAddress, "00AA");
            const QVXDB_HOST_DATA unique = MakeHost(i);
            ASSERT_TRUE(QVXDB_InsertHost(t, -1, &unique));
        }
        ASSERT_TRUE(QVXDB_SaveHostTable(t, path.c_str()));
        QVXDB_CloseHostTable(t);
        std::string text = ReadFile(path);
        for (const char* from : {"host-0", "host-1", "host-2"}) {
            // Character 5 is the digit: host-0 and host-1 become a, host-2 becomes b. Each
            // replaced text occurs once in the file, so the first hit is the right field.
            text.replace(text.find(from), 6, from[5] == '2' ? "b" : "a");
        }
        for (const char* from : {"00AB00CD0000", "00AB00CD0001", "00AB00CD0002"}) {
            text.replace(text.find(from), 12, "00AA");
        }
        WriteFile(path, text);
        t = QVXDB_OpenHostTable(path.c_str());
        ASSERT_NE(t, 0u) << QVXDB_GetLastErrorMessage();
        // Checks the starting point before any change, so that a fault in reading the duplicates
        // is not blamed on step 0.
        ExpectHostsMatch(t, rows, keys, macs);

        for (int step = 0; step < 1500; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int size = int(rows.size());
            QVXDB_HOST_DATA h = MakeHost(random.Below(1000));
            Put(h.HostKey, sizeof h.HostKey, keys[size_t(random.Below(int(keys.size())))].c_str());
            Put(h.MacAddress, sizeof h.MacAddress,
                macs[size_t(random.Below(int(macs.size())))].c_str());
            const int op = random.Below(100);
            // Inserts take 30 of 100 draws, replacements 35, deletions 33 and reopening 2. An
            // empty table always gets an insert, since the other branches need an existing row to
            // pick.
            if (op < 30 || size == 0) {
                const int index = random.InsertIndex(size);
                // The outcome is predicted from the model before the call; a refused change must
                // leave the table as it was, which the comparison at the end of the step checks.
                const bool ok = !KeyTaken(rows, h.HostKey, -1);
                ASSERT_EQ(QVXDB_InsertHost(t, index, &h) != 0, ok);
                if (ok) {
                    rows.insert(index < 0 ? rows.end() : rows.begin() + index, h);
                }
            } else if (op < 65) {
                const int index = random.Below(size);
                if (random.Chance(50)) {
                    // The same key, perhaps in another case, with another MAC.
                    std::string key = rows[size_t(index)].HostKey;
                    if (!key.empty() && random.Chance(50)) {
                        // Turns a into A, for example, while @v stays the same. The key was
                        // checked for being nonempty before its first character is touched, and
                        // toupper needs the cast because a negative char is not a valid argument.
                        key[0] = char(std::toupper(static_cast<unsigned char>(key[0])));
                    }
                    Put(h.HostKey, sizeof h.HostKey, key.c_str());
                }
                // Even a row that keeps its own key may be refused, as long as the duplicate from
                // the edited file still exists.
                const bool ok = !KeyTaken(rows, h.HostKey, index);
                ASSERT_EQ(QVXDB_SetHost(t, index, &h) != 0, ok);
                if (ok) {
                    rows[size_t(index)] = h;
                }
            } else if (op < 98) {
                const int index = random.Below(size);
                ASSERT_TRUE(QVXDB_DeleteHost(t, index));
                rows.erase(rows.begin() + index);
            } else {
                SaveAndReopen<QVXDB_HOST_DATA>(t, path, QVXDB_SaveHostTable, QVXDB_OpenHostTable,
                                               QVXDB_CloseHostTable);
            }
            ExpectHostsMatch(t, rows, keys, macs);
            // An ASSERT in a helper returns from the helper alone. Without this check the loop
            // would go on with a table and a model that no longer agree, and bury the first
            // failure under later ones.
            if (HasFatalFailure()) {
                QVXDB_CloseHostTable(t);
                return;
            }
        }
        QVXDB_CloseHostTable(t);
    }
}

// The tree walk as a plain scan: the first group from `from` on whose parent
// is `parent`, passing over the group `skip` (a group naming itself).
int NextWithParent(const std::vector<QVXDB_GROUP_DATA>& rows, size_t from, uint32_t parent,
                   uint32_t skip) {
    for (size_t i = from; i < rows.size(); ++i) {
        // Both conditions are needed: callers pass the same ID as parent and skip, and a row with
        // both its ID and its parent equal to it is a group naming itself.
        if (rows[i].ParentId == parent && rows[i].GroupId != skip) {
            return int(i);
        }
    }
    return -1;
}

// Checks the links of each group in both directions of the walk against the scan, not just those
// that can be reached from the top, so groups below missing parents or naming themselves are
// covered too.
void ExpectGroupsMatch(QVXDB_HANDLE t, const std::vector<QVXDB_GROUP_DATA>& rows) {
    ASSERT_EQ(QVXDB_GetGroupCount(t), int(rows.size()));
    // The top is the parent ID 0. Skipping ID 0 leaves nothing out, since no group may have it.
    ASSERT_EQ(QVXDB_GetFirstChildGroup(t, -1), NextWithParent(rows, 0, 0, 0));
    for (size_t i = 0; i < rows.size(); ++i) {
        const QVXDB_GROUP_DATA& g = rows[i];
        QVXDB_GROUP_DATA back;
        ASSERT_TRUE(QVXDB_GetGroup(t, int(i), &back));
        ASSERT_EQ(std::memcmp(&back, &g, sizeof back), 0) << "group " << i;
        ASSERT_EQ(QVXDB_GetFirstChildGroup(t, int(i)),
                  NextWithParent(rows, 0, g.GroupId, g.GroupId))
            << "first child of " << i;
        // The search starts after the group itself, as siblings follow table order. The parent's
        // ID is the one to skip: a parent that names itself would otherwise appear among its own
        // children.
        ASSERT_EQ(QVXDB_GetNextSiblingGroup(t, int(i)),
                  NextWithParent(rows, i + 1, g.ParentId, g.ParentId))
            << "next sibling of " << i;
        // Group IDs are unique in the table, so the lookup has to return this very row.
        ASSERT_EQ(QVXDB_FindGroup(t, g.GroupId, nullptr), int(i));
    }
    // One index before and one after the valid range. -1 is not tried, as it stands for the top
    // when asking for a first child.
    for (int bad : {-2, int(rows.size())}) {
        ASSERT_EQ(QVXDB_GetFirstChildGroup(t, bad), -1);
        ASSERT_EQ(QVXDB_GetNextSiblingGroup(t, bad), -1);
    }
}

// Unlike KeyTaken this makes no exception for an empty value; whether ID 0 is allowed is decided
// by the caller.
bool IdTaken(const std::vector<QVXDB_GROUP_DATA>& rows, uint32_t id, int except) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (int(i) != except && rows[i].GroupId == id) {
            return true;
        }
    }
    return false;
}

TEST(QvxdbTables, GroupTreeWalkAndLookupsMatchAPlainScanThroughRandomChanges) {
    TempFolder dir;
    const std::string path = dir / "Groups.csv";
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random random(seed);
        std::vector<QVXDB_GROUP_DATA> rows;
        QVXDB_HANDLE t = QVXDB_OpenGroupTable(nullptr);
        // A parent among the groups, the top, an ID no group has, or the
        // group's own.
        auto parentFor = [&](uint32_t own) -> uint32_t {
            // With rows present, picks 0 to 5 choose an existing group, 6 and 7 the top, 8 the
            // missing group and 9 the group itself. Without rows the first six also fall to the
            // top.
            const int pick = random.Below(10);
            if (pick < 6 && !rows.empty()) {
                return rows[size_t(random.Below(int(rows.size())))].GroupId;
            }
            return pick < 8 ? 0u : pick == 8 ? 999u : own;
        };
        for (int step = 0; step < 1500; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int size = int(rows.size());
            QVXDB_GROUP_DATA g{};
            Put(g.Name, sizeof g.Name, ("G" + std::to_string(step)).c_str());
            const int op = random.Below(100);
            if (op < 35 || size == 0) {
                // Works out the ID the table should assign: with groups 3 and 7 present it is 8,
                // and in an empty table 1.
                uint32_t top = 0;
                for (const QVXDB_GROUP_DATA& r : rows) {
                    top = std::max(top, r.GroupId);
                }
                g.GroupId = uint32_t(random.Below(50));  // assigned anew all the same
                // The parent has to be set before the insert returns the ID, so the expected one
                // is passed; only that way can a new group name itself from the start.
                g.ParentId = parentFor(top + 1);
                const int index = random.InsertIndex(size);
                ASSERT_TRUE(QVXDB_InsertGroup(t, index, &g));
                ASSERT_EQ(g.GroupId, top + 1) << "one past the largest ID";
                // The row goes into the model after the call, when g carries the assigned ID.
                rows.insert(index < 0 ? rows.end() : rows.begin() + index, g);
            } else if (op < 70) {
                const int index = random.Below(size);
                g.GroupId = rows[size_t(index)].GroupId;
                // Draws from 0 to the number of rows plus 4, so that free IDs come up beside
                // refused ones. In the other cases the group keeps its ID and only its name and
                // parent change.
                if (random.Chance(30)) {
                    g.GroupId = uint32_t(random.Below(int(rows.size()) + 5));  // 0, taken or free
                }
                // Comes after the choice of the ID, so that the group's own ID as parent means the
                // new one.
                g.ParentId = parentFor(g.GroupId);
                const bool ok = g.GroupId != 0 && !IdTaken(rows, g.GroupId, index);
                ASSERT_EQ(QVXDB_SetGroup(t, index, &g) != 0, ok);
                if (ok) {
                    rows[size_t(index)] = g;
                }
            } else if (op < 98) {
                const int index = random.Below(size);
                ASSERT_TRUE(QVXDB_DeleteGroup(t, index));
                rows.erase(rows.begin() + index);
            } else {
                SaveAndReopen<QVXDB_GROUP_DATA>(t, path, QVXDB_SaveGroupTable, QVXDB_OpenGroupTable,
                                                QVXDB_CloseGroupTable);
            }
            ExpectGroupsMatch(t, rows);
            // A search for ID 0 must find nothing, although groups at the top carry 0 as their
            // parent.
            ASSERT_EQ(QVXDB_FindGroup(t, 0, nullptr), -1);
            if (HasFatalFailure()) {
                QVXDB_CloseGroupTable(t);
                return;
            }
        }
        QVXDB_CloseGroupTable(t);
    }
}

TEST(QvxdbTables, ReservationLookupsAndNewIdsMatchAPlainScanThroughRandomChanges) {
    TempFolder dir;
    const std::string path = dir / "Reserve.csv";
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random random(seed);
        std::vector<QVXDB_RESERVE_DATA> rows;
        // The first row with this ID or -1. It refers to rows itself and not to a copy, so it sees
        // the changes of each step.
        auto first = [&](int32_t id) {
            for (size_t i = 0; i < rows.size(); ++i) {
                if (rows[i].Id == id) {
                    return int(i);
                }
            }
            return -1;
        };
        QVXDB_HANDLE t = QVXDB_OpenReserveTable(nullptr);
        for (int step = 0; step < 1500; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int size = int(rows.size());
            QVXDB_RESERVE_DATA r{};
            Put(r.Title, sizeof r.Title, ("R" + std::to_string(step)).c_str());
            // Negative, small and repeated IDs; now and then the largest.
            r.Id = random.Chance(2) ? INT32_MAX : random.Below(40) - 5;
            const int op = random.Below(100);
            if (op < 35 || size == 0) {
                // Starts at 0, so a table with only negative IDs still assigns 1 as its next.
                int32_t top = 0;
                for (const QVXDB_RESERVE_DATA& row : rows) {
                    top = std::max(top, row.Id);
                }
                // Kept aside because the insert overwrites r.Id when it was 0.
                const int32_t asked = r.Id;
                // An ID of 0 asks for a new one, which fails only while INT32_MAX is in use. Any
                // other ID, negative ones included, is taken as given if no row holds it.
                const bool ok = asked == 0 ? top != INT32_MAX : first(asked) < 0;
                const int index = random.InsertIndex(size);
                ASSERT_EQ(QVXDB_InsertReserve(t, index, &r) != 0, ok);
                if (ok) {
                    ASSERT_EQ(r.Id, asked == 0 ? top + 1 : asked);
                    rows.insert(index < 0 ? rows.end() : rows.begin() + index, r);
                }
            } else if (op < 65) {
                // A replacement may repeat another reservation's ID.
                const int index = random.Below(size);
                ASSERT_TRUE(QVXDB_SetReserve(t, index, &r));
                // The ID is stored as it is, even 0 or one held elsewhere, which an insert would
                // not do. Lookups then have to give the first of several holders, also after that
                // one is deleted.
                rows[size_t(index)] = r;
            } else if (op < 98) {
                const int index = random.Below(size);
                ASSERT_TRUE(QVXDB_DeleteReserve(t, index));
                rows.erase(rows.begin() + index);
            } else {
                SaveAndReopen<QVXDB_RESERVE_DATA>(t, path, QVXDB_SaveReserveTable,
                                                  QVXDB_OpenReserveTable, QVXDB_CloseReserveTable);
            }
            ASSERT_EQ(QVXDB_GetReserveCount(t), int(rows.size()));
            for (size_t i = 0; i < rows.size(); ++i) {
                QVXDB_RESERVE_DATA back;
                ASSERT_TRUE(QVXDB_GetReserve(t, int(i), &back));
                ASSERT_EQ(std::memcmp(&back, &rows[i], sizeof back), 0) << "reservation " << i;
            }
            // The drawn IDs lie between -5 and 34, so -6 and 35 ask one step beyond either end.
            // Querying the range and not just the IDs in use also catches entries left behind by
            // deleted rows.
            for (int32_t id = -6; id < 36; ++id) {
                ASSERT_EQ(QVXDB_FindReserve(t, id, nullptr), first(id)) << "ID " << id;
            }
            ASSERT_EQ(QVXDB_FindReserve(t, INT32_MAX, nullptr), first(INT32_MAX));
            if (HasFatalFailure()) {
                QVXDB_CloseReserveTable(t);
                return;
            }
        }
        QVXDB_CloseReserveTable(t);
    }
}

// Keys worked out against a hash known beforehand, as a file could be made
// of them (craftedkeys.h): texts and numbers of one home slot under the
// hashes the lookups once used, and numbers of one bucket of a standard set.
// The lookups must answer for them as a plain scan does (the benchmarks show
// their time).
std::string Upper(std::string text) {
    // Works on its own copy, as the text is passed by value, so the caller's keys keep their case.
    for (char& c : text) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

TEST(QvxdbTables, PanelKeysOfOneSlotOfAKnownHashAreFoundAsAPlainScanFindsThem) {
    // The rows take the first 100 keys; the 20 after them are spare and start out as queries that
    // must find nothing.
    constexpr size_t kRows = 100;
    const std::vector<std::string> keys =
        craftedkeys::TextsOfOneSlot("@v", "abcdefghijklmnopqrstuvwxyz0123456789", 5, kRows + 20);
    const std::vector<std::string> macs =
        craftedkeys::TextsOfOneSlot("00AB", "0123456789ABCDEF", 6, kRows);
    // Asked as stored, in other capitals, and longer than any key field.
    std::vector<std::string> keyQueries = keys;
    std::vector<std::string> macQueries = macs;
    for (size_t i = 0; i < kRows; ++i) {
        keyQueries.push_back(Upper(keys[i]));
        macQueries.push_back(os::AsciiLower(macs[i]));
    }
    // These start with a stored key but run on past it. A lookup that cut its query to the width
    // of the field, or compared only a beginning, could take them for a match.
    keyQueries.push_back(Upper(keys[0]) + std::string(80, 'X'));
    macQueries.push_back(macs[0] + std::string(80, '0'));

    TempFolder dir;
    QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
    std::vector<QVXDB_HOST_DATA> rows;
    for (size_t i = 0; i < kRows; ++i) {
        QVXDB_HOST_DATA h = MakeHost(int(i));
        Put(h.HostKey, sizeof h.HostKey, keys[i].c_str());
        Put(h.MacAddress, sizeof h.MacAddress, macs[i].c_str());
        ASSERT_TRUE(QVXDB_InsertHost(t, -1, &h));
        rows.push_back(h);
    }
    ExpectHostsMatch(t, rows, keyQueries, macQueries);

    // Every third panel deleted; every panel's key changed and back, and its
    // MAC address emptied and back; every fourth given a spare key or one
    // another panel holds (refused), and spare keys inserted at the front.
    for (size_t i = rows.size(); i-- > 0;) {
        if (i % 3 == 0) {
            ASSERT_TRUE(QVXDB_DeleteHost(t, int(i)));
            rows.erase(rows.begin() + std::ptrdiff_t(i));
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        QVXDB_HOST_DATA changed = rows[i];
        // The character ~ is not in the alphabet of the keys, so the changed key is free and the
        // replacement has to succeed. Putting the old record back then removes and adds entries in
        // the crowded part of the lookup.
        Put(changed.HostKey, sizeof changed.HostKey, (keys[i] + "~").c_str());
        Put(changed.MacAddress, sizeof changed.MacAddress, "");
        ASSERT_TRUE(QVXDB_SetHost(t, int(i), &changed));
        ASSERT_TRUE(QVXDB_SetHost(t, int(i), &rows[i]));
        if (i % 4 == 0) {
            // For i = 0 this is keys[0], whose panel was deleted, so it is accepted. For i = 4 it
            // is keys[28], still held by another panel, so it is refused. An accepted panel keeps
            // the empty MAC address set above.
            Put(changed.HostKey, sizeof changed.HostKey, keys[(i * 7) % keys.size()].c_str());
            const bool ok = !KeyTaken(rows, changed.HostKey, int(i));
            ASSERT_EQ(QVXDB_SetHost(t, int(i), &changed) != 0, ok) << changed.HostKey;
            if (ok) {
                rows[i] = changed;
            }
        }
    }
    ExpectHostsMatch(t, rows, keyQueries, macQueries);
    for (size_t i = kRows; i < keys.size(); ++i) {
        QVXDB_HOST_DATA h = MakeHost(int(i));
        Put(h.HostKey, sizeof h.HostKey, Upper(keys[i]).c_str());
        // Some spare keys are gone by now: row 16 took keys[112] above, as 16 * 7 = 112, so its
        // form in capitals is refused here.
        const bool ok = !KeyTaken(rows, h.HostKey, -1);
        ASSERT_EQ(QVXDB_InsertHost(t, 0, &h) != 0, ok) << h.HostKey;
        if (ok) {
            rows.insert(rows.begin(), h);
        }
    }
    ExpectHostsMatch(t, rows, keyQueries, macQueries);
    // The keys must be found just as well when the lookup is built from the whole file at once.
    SaveAndReopen<QVXDB_HOST_DATA>(t, dir / "Hosts.csv", QVXDB_SaveHostTable, QVXDB_OpenHostTable,
                                   QVXDB_CloseHostTable);
    ExpectHostsMatch(t, rows, keyQueries, macQueries);
    QVXDB_CloseHostTable(t);
}

TEST(QvxdbTables, IdsOfOneSlotOrOneBucketGiveTheAnswersOfAPlainScan) {
    constexpr size_t kRows = 100;
    struct Case {
        const char* what;
        std::vector<uint32_t> ids;
    };
    const Case cases[] = {
        {"one home slot", craftedkeys::NumbersOfOneSlot(kRows)},
        // The open checks the IDs in a set reserved for twice the rows.
        {"one bucket", craftedkeys::NumbersOfOneBucket(kRows, kRows * 2)},
    };
    TempFolder dir;
    const std::string path = dir / "Groups.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Groups: each under the one of half its index, the first at the top.
        std::vector<QVXDB_GROUP_DATA> rows;
        std::string text;
        for (size_t i = 0; i < kRows; ++i) {
            QVXDB_GROUP_DATA g{};
            g.GroupId = c.ids[i];
            Put(g.Name, sizeof g.Name, ("G" + std::to_string(i)).c_str());
            // Forms a binary tree: rows 1 and 2 hang under row 0, rows 3 and 4 under row 1, so
            // nearly half of the rows have children and many IDs are looked up as parents too.
            g.ParentId = i == 0 ? 0 : c.ids[(i - 1) / 2];
            rows.push_back(g);
            text += std::to_string(g.GroupId) + "," + g.Name + "," + std::to_string(g.ParentId) +
                    ",\r\n";
        }
        // Repeats the ID of row 50 in one more line after the 100 good ones. It becomes record
        // 101, the number the message has to name.
        WriteFile(path, text + std::to_string(c.ids[kRows / 2]) + ",Again,0,\r\n");
        EXPECT_EQ(QVXDB_OpenGroupTable(path.c_str()), 0u) << "a repeated ID is refused";
        EXPECT_NE(std::string(QVXDB_GetLastErrorMessage()).find("record 101 "), std::string::npos)
            << QVXDB_GetLastErrorMessage();
        WriteFile(path, text);
        QVXDB_HANDLE t = QVXDB_OpenGroupTable(path.c_str());
        ASSERT_NE(t, 0u) << QVXDB_GetLastErrorMessage();
        ExpectGroupsMatch(t, rows);

        // Every group's ID changed and back, every third deleted, and a new
        // group inserted at the front.
        for (size_t i = 0; i < rows.size(); ++i) {
            QVXDB_GROUP_DATA changed = rows[i];
            // The number must be free, or the replacement would be refused. While it is in place,
            // the group's children name a missing parent; putting the old ID back has to join them
            // to the group again.
            changed.GroupId = 0xF0000000u + uint32_t(i);
            ASSERT_TRUE(QVXDB_SetGroup(t, int(i), &changed));
            ASSERT_TRUE(QVXDB_SetGroup(t, int(i), &rows[i]));
        }
        // Backwards again, so that the index still tells the original row. Row 1 stays, as 1 is no
        // multiple of 3, and can serve as the parent of the new group below.
        for (size_t i = rows.size(); i-- > 0;) {
            if (i % 3 == 0) {
                ASSERT_TRUE(QVXDB_DeleteGroup(t, int(i)));
                rows.erase(rows.begin() + std::ptrdiff_t(i));
            }
        }
        uint32_t top = 0;
        for (const QVXDB_GROUP_DATA& g : rows) {
            // Taken after the deletions, as the next ID follows the largest one still present.
            top = std::max(top, g.GroupId);
        }
        QVXDB_GROUP_DATA front{};
        front.ParentId = c.ids[1];
        ASSERT_TRUE(QVXDB_InsertGroup(t, 0, &front));
        EXPECT_EQ(front.GroupId, top + 1);
        rows.insert(rows.begin(), front);
        ExpectGroupsMatch(t, rows);
        QVXDB_CloseGroupTable(t);

        // Reservations of these IDs.
        t = QVXDB_OpenReserveTable(nullptr);
        for (uint32_t id : c.ids) {
            QVXDB_RESERVE_DATA r{};
            r.Id = int32_t(id);
            ASSERT_TRUE(QVXDB_InsertReserve(t, -1, &r));
        }
        QVXDB_RESERVE_DATA again{};
        again.Id = int32_t(c.ids[kRows / 2]);
        EXPECT_FALSE(QVXDB_InsertReserve(t, -1, &again));
        for (size_t i = 0; i < kRows; i += 2) {
            // Deletes indexes 99, 97, down to 1. Going from the end keeps the lower positions
            // unchanged, so exactly the reservations of odd original index disappear.
            ASSERT_TRUE(QVXDB_DeleteReserve(t, int(kRows - 1 - i)));
        }
        for (size_t i = 0; i < kRows; ++i) {
            // The kept ones have closed up: the ID of original index 50 is now at 25, while that
            // of 51 must not be found any more.
            EXPECT_EQ(QVXDB_FindReserve(t, int(c.ids[i]), nullptr), i % 2 == 0 ? int(i / 2) : -1)
                << "ID " << c.ids[i];
        }
        QVXDB_CloseReserveTable(t);
    }
}

}  // namespace
