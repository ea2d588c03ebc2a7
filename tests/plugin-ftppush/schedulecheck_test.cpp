// The schedule check's flow, its program and frame rules and its boxes,
// through fake host callbacks and a recording prompt.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "os/fileio.h"
#include "os/text.h"
#include "plugin-ftppush/schedulecheck.h"
#include "schedule_fixture.h"
#include "tests/support/testsupport.h"

using namespace hoistertest;

namespace {

// Each test gets a new temp folder and new callback tables, since gtest builds the fixture object
// anew for it, so file numbers and recorded paths start afresh.
class ScheduleCheckTest : public ::testing::Test {
protected:
    // Checks schedule "s.sch" named `name` with the given programs.
    int Check(const std::string& scheduleXml, RecordingPrompt& prompt) {
        // Programs the schedule lists have to be in fakes.Programs before this call. The result is
        // 1 when the schedule may be distributed and 0 when it is stopped.
        fakes.Schedules["s.sch"] = scheduleXml;
        return ValidateSchedule(Host(prompt), "s.sch");
    }
    ScheduleCheckHost Host(RecordingPrompt& prompt) {
        // The prompt callback holds a pointer to the caller's RecordingPrompt, so that object has
        // to outlive the host.
        return ScheduleCheckHost{temp.Path(), &FakeDescriptions::GetScheduleData,
                                 &FakeDescriptions::GetProgramData, prompt.AsPrompt()};
    }

    testsupport::TempFolder temp;
    FakeDescriptions fakes;
};

// The other fields keep their defaults, so the frame covers 480 by 272 from 0,0 and has a playlist
// element without items.
Frame Pane(int n, std::string enable = "1") {
    Frame f;
    f.Number = n;
    f.Enable = std::move(enable);
    return f;
}

}  // namespace

// GoodProgram holds some near misses, such as blanks around a .wmv path and a muted .gif in the
// sound frame, so an empty box list shows that these raise no warning.
TEST_F(ScheduleCheckTest, ASuitableScheduleIsDistributedWithoutABox) {
    fakes.Programs["P1"] = GoodProgram();
    RecordingPrompt prompt;
    EXPECT_EQ(Check(ScheduleXml("Lobby", GoodDay(), {"P1"}), prompt), 1);
    EXPECT_TRUE(prompt.Boxes.empty());
}

TEST_F(ScheduleCheckTest, TheFirstBlockingReasonIsTheOnlyBox) {
    // Frame 2 enabled and a .gif in the background: the blocking reason
    // alone, the background warning is never asked.
    Frame background = Pane(0);
    background.Items = {{"1", "a.gif"}};
    // Frame 1 is present but off, so reading goes on to frame 2, which blocks the schedule by
    // being enabled.
    fakes.Programs["P1"] = ProgramXml({background, Pane(1, "0"), Pane(2)});
    // Big breaks the size rule. Listed before Missing, it still loses to the missing program, so
    // the box follows the rank of the reasons and not the order of the IDs.
    fakes.Programs["Big"] = ProgramXml({Pane(0)}, "0,0,800,600");
    struct Case {
        const char* what;
        std::vector<std::string> ids;
        ScheduleStop shown;
    } cases[] = {
        {"extra frame", {"P1"}, SCHEDULE_STOP_EXTRA_FRAMES},
        {"missing before 800x600", {"Big", "Missing"}, SCHEDULE_STOP_NO_PROGRAM_DATA},
        {"800x600", {"Big"}, SCHEDULE_STOP_RESOLUTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPrompt prompt;
        // The name is escaped in the XML and expected as A&B in the box, so it has to be decoded
        // on the way.
        EXPECT_EQ(Check(ScheduleXml("A&amp;B", GoodDay(), c.ids), prompt), 0) << c.what;
        EXPECT_EQ(prompt.Boxes, std::vector<Box>{StopBox(c.shown, "A&B")}) << c.what;
    }
}

TEST_F(ScheduleCheckTest, EachWarningAsksAndYesStops) {
    // Background warning (a .gif) and no power OFF at all.
    Frame background = Pane(0);
    background.Items = {{"1", "a.gif"}};
    fakes.Programs["P1"] = ProgramXml({background});
    // An ON without an OFF raises two separate warnings, one for the missing OFF and one for the
    // missing final OFF.
    std::vector<Timetable> day = {{"2008/04/01", {{"09:00:00", "10:00:00"}}, {{"08:00:00", "2"}}}};
    const std::string xml = ScheduleXml("Lobby", day, {"P1"});
    const std::vector<Box> both = {WarnBox(SCHEDULE_WARN_BACKGROUND_CONTENT, "Lobby"),
                                   WarnBox(SCHEDULE_WARN_NO_POWER_OFF, "Lobby"),
                                   WarnBox(SCHEDULE_WARN_NO_FINAL_POWER_OFF, "Lobby")};
    {
        // No moves on to the next warning and Yes stops, so the third box is not shown and the
        // result is 0.
        RecordingPrompt prompt({PLUGIN_IDNO, PLUGIN_IDYES});
        EXPECT_EQ(Check(xml, prompt), 0);
        EXPECT_EQ(prompt.Boxes, std::vector<Box>(both.begin(), both.begin() + 2));
    }
    {
        RecordingPrompt prompt({PLUGIN_IDNO, PLUGIN_IDNO, PLUGIN_IDNO});
        EXPECT_EQ(Check(xml, prompt), 1);
        EXPECT_EQ(prompt.Boxes, both);
    }
}

TEST_F(ScheduleCheckTest, AScheduleThatCannotBeFetchedShowsOneBox) {
    const Box box{0x52030, "ZUNA(FTP)プラグイン", "スケジュールデータが取得できませんでした。"};
    {
        RecordingPrompt prompt;
        EXPECT_EQ(ValidateSchedule(Host(prompt), "unknown.sch"), 0);
        EXPECT_EQ(prompt.Boxes, std::vector<Box>{box});
    }
    {
        RecordingPrompt prompt;
        // Here the callback succeeds but writes an empty file, which is treated like a failed
        // fetch and gives the same box.
        EXPECT_EQ(Check("", prompt), 0) << "an empty description";
        EXPECT_EQ(prompt.Boxes, std::vector<Box>{box});
    }
}

TEST_F(ScheduleCheckTest, EveryListedProgramIsFetchedByItsTrimmedName) {
    fakes.Programs["P1"] = GoodProgram();
    fakes.Programs["P2"] = GoodProgram();
    RecordingPrompt prompt;
    // The table is keyed by the bare names while the XML pads each ID, so an untrimmed ID would
    // find no program and stop the schedule.
    EXPECT_EQ(Check(ScheduleXml("Lobby", GoodDay(), {"P1", "P2", "P1"}), prompt), 1);
    // The schedule, then each ID in turn, a program listed twice twice.
    ASSERT_EQ(fakes.Paths.size(), 4u);
    EXPECT_EQ(fakes.Paths[0], temp / "schedule0.xml");
    EXPECT_EQ(fakes.Paths[1], temp / "program0.xml");
    EXPECT_EQ(fakes.Paths[3], temp / "program0.xml") << "the earlier file is deleted and reused";
}

TEST_F(ScheduleCheckTest, AFetchSkipsANameThatCannotBeDeleted) {
    // A folder where the file would go cannot be deleted as a file.
    ASSERT_EQ(mkdir((temp / "schedule0.xml").c_str(), 0755), 0);
    // The file inside also keeps the folder from being removed by calls that delete empty folders.
    testsupport::WriteFile(temp / "schedule0.xml/x", "x");
    fakes.Schedules["s.sch"] = "<NAME>n</NAME>";
    RecordingPrompt prompt;
    std::string xml;
    ASSERT_TRUE(FetchScheduleXml(Host(prompt), "s.sch", xml));
    // A single path was asked for, so the blocked number was passed over before the callback ran.
    EXPECT_EQ(fakes.Paths, std::vector<std::string>{temp / "schedule1.xml"});
    EXPECT_EQ(xml, "<NAME>n</NAME>");
}

TEST(ProgramRules, FramesAndResolution) {
    Frame bg = Pane(0);
    Frame smallBg = Pane(0);
    // One below the required width. The program size stays at 480 by 272, so the background rule
    // alone counts.
    smallBg.W = "479";
    Frame off1 = Pane(1, "0");
    Frame on3 = Pane(3);
    Frame on2 = Pane(2);
    // Each row breaks at most one rule. A width of "480 " with its blank is not accepted as 480,
    // and an empty PANE0 without a program size counts the resolution but not the background size.
    struct Case {
        const char* what;
        std::string xml;
        int stop;  // the counter expected at 1, or -1 for none
    } cases[] = {
        {"full screen", ProgramXml({bg, off1}), -1},
        {"size with a blank", ProgramXml({bg}, "0,0,480 ,272"), SCHEDULE_STOP_RESOLUTION},
        {"no size", "<PANE0></PANE0>", SCHEDULE_STOP_RESOLUTION},
        {"small background", ProgramXml({smallBg}), SCHEDULE_STOP_BACKGROUND_SIZE},
        {"frame 2 enabled", ProgramXml({bg, off1, on2}), SCHEDULE_STOP_EXTRA_FRAMES},
        {"frame 3 after a gap is never read", ProgramXml({bg, off1, on3}), -1},
        {"no frames", ProgramXml({}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScheduleCounters counters;
        // The return value stays 1 even when a stop is counted; the findings are in the counters.
        // All of them are compared, so a second reason would fail the case.
        EXPECT_EQ(CheckProgramXml(c.xml, counters), 1);
        for (int i = 0; i < kScheduleStopCount; ++i) {
            EXPECT_EQ(counters.Stop[i], i == c.stop ? 1 : 0) << c.what << " counter " << i;
        }
    }
}

TEST(ProgramRules, BackgroundAndSoundContent) {
    // Type 1 items are judged by the text after the last dot, ignoring case and blanks at the end:
    // "clip.JPG " passes, "a.png.txt" does not, and neither does a path without a dot or with
    // nothing before it. Type 0 items are skipped, while a missing type or type 2 warns even for a
    // .png. The sound frame has its own formats, and a mute of 1 turns its warning off.
    struct Case {
        const char* what;
        int frame;
        std::vector<PlayItem> items;
        std::string mute;
        bool hasPlaylist;
        bool warned;
    } cases[] = {
        {"jpg wmv and a non-file",
         0,
         {{"1", "a.jpg"}, {"0", "x.gif"}, {"1", "b.WMV"}},
         "",
         true,
         false},
        {"dot first", 0, {{"1", ".png"}}, "", true, true},
        {"no dot", 0, {{"1", "picture"}}, "", true, true},
        {"upper case with a blank after", 0, {{"1", "clip.JPG "}}, "", true, false},
        {"last dot counts", 0, {{"1", "a.png.txt"}}, "", true, true},
        {"no type", 0, {{"-", "a.png"}}, "", true, true},
        {"other type", 0, {{"2", "a.png"}}, "", true, true},
        {"bmp and jpeg", 0, {{"1", "a.bmp"}, {"1", "b.jpeg"}}, "", true, false},
        {"no playlist", 0, {}, "", false, false},
        {"sound formats",
         7,
         {{"1", "a.wav"}, {"1", "b.WAVE"}, {"1", "c.mp3"}, {"1", "d.wma"}},
         "",
         true,
         false},
        {"sound gif", 7, {{"1", "a.gif"}}, "0", true, true},
        {"muted sound gif", 7, {{"1", "a.gif"}}, "1", true, false},
        {"sound without playlist", 7, {}, "", false, false},
        {"jpg is no sound", 7, {{"1", "a.jpg"}}, "", true, true},
    };
    for (const Case& c : cases) {
        Frame f = Pane(c.frame);
        f.Items = c.items;
        f.Mute = c.mute;
        f.HasPlaylist = c.hasPlaylist;
        // The text holds a single frame and goes straight to its playlist check, since
        // CheckProgramXml would not reach frame 7 without frames 1 to 6 before it.
        const std::string frame = ProgramXml({f});
        ScheduleCounters counters;
        if (c.frame == 0) {
            CheckBackgroundPlaylist(frame, counters);
        } else {
            CheckSoundPlaylist(frame, counters);
        }
        const int counter =
            c.frame == 0 ? SCHEDULE_WARN_BACKGROUND_CONTENT : SCHEDULE_WARN_SOUND_CONTENT;
        EXPECT_EQ(counters.Warn[counter], c.warned ? 1 : 0) << c.what;
    }
}

TEST(ProgramRules, ItemsAndFramesLeftOpenAreReadAsTheListWalkReadsThem) {
    const std::string screen = "<X>0</X><Y>0</Y><W>480</W><H>272</H>";
    const std::string background = "<PANE0>" + screen + "<PLAYLIST>";
    // An element ends at the first closing tag after it opens, so an item left open swallows the
    // next one. In the second row the first path runs from a.png to b.jpeg and passes by its last
    // extension, the item inside reads b.jpeg, and c.jpeg.txt alone warns. In the third row the
    // sound items read s.mp3 and "s.", whose empty extension counts once.
    struct Case {
        const char* what;
        std::string xml;
        int warn;  // the counter expected at 1, or -1 for none
    } cases[] = {
        {"two items, one path with blanks",
         background +
             "<PLAYITEM><TYPE>1</TYPE><PLAYITEM><TYPE>1</TYPE><DATAPATH> a.PNG  \n</DATAPATH>"
             "</PLAYITEM></PLAYLIST></PANE0>",
         -1},
        {"a path left open",
         background +
             "<PLAYITEM><TYPE>1</TYPE><DATAPATH>a.png<PLAYITEM><TYPE>1</TYPE><DATAPATH>b.jpeg"
             "</DATAPATH></PLAYITEM><PLAYITEM><TYPE>1</TYPE><DATAPATH>c.jpeg.txt</DATAPATH>"
             "</PLAYITEM></PLAYLIST></PANE0>",
         SCHEDULE_WARN_BACKGROUND_CONTENT},
        {"frames left open hold the sound frame",
         "<PANE0>" + screen +
             "</PANE0><PANE1><PANE2><ENABLE>0</ENABLE></PANE2><PANE3></PANE3><PANE4></PANE4>"
             "<PANE5></PANE5><PANE6></PANE6><PANE7><PLAYLIST><PLAYITEM><TYPE>1</TYPE>"
             "<DATAPATH>s.mp3</DATAPATH><PLAYITEM><TYPE>1</TYPE><DATAPATH>s.</DATAPATH>"
             "</PLAYITEM></PLAYLIST></PANE7></PANE1>",
         SCHEDULE_WARN_SOUND_CONTENT},
    };
    for (const Case& c : cases) {
        ScheduleCounters counters;
        // The size elements in front stand for the program's own size, so no row counts a
        // resolution stop.
        CheckProgramXml(screen + c.xml, counters);
        for (int i = 0; i < kScheduleWarnCount; ++i) {
            EXPECT_EQ(counters.Warn[i], i == c.warn ? 1 : 0) << c.what << " counter " << i;
        }
        EXPECT_EQ(counters.Stop, (std::array<int, kScheduleStopCount>{})) << c.what;
    }
}

TEST(XmlLists, AWalkAdvancesPastEachOpeningTag) {
    // The search resumes right after an opening tag, not after the element's end. For the fourth
    // row the first element is "a<ID>b" and the second, ending at the same closing tag, is "b". A
    // closing tag ahead of the first opening tag is ignored, and an element without a closing tag
    // is not reported.
    struct Case {
        const char* list;
        std::vector<std::string> items;
    } cases[] = {
        {"<ID>a</ID><ID>b</ID>", {"a", "b"}},
        {"<ID>a</ID><ID>b", {"a"}},
        {"</ID><ID>a", {}},
        // Overlapping elements end at the first closing tag, as one read does.
        {"<ID>a<ID>b</ID>", {"a<ID>b", "b"}},
        {"<ID>a<ID>b</ID><ID>c<ID></ID></ID>", {"a<ID>b", "b", "c<ID>", ""}},
        {"<ID><ID></ID", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        ForEachXmlElement(c.list, "ID", [&](std::string_view e) {
            seen.emplace_back(e);
            // Returning true asks the walk to go on to the next element.
            return true;
        });
        EXPECT_EQ(seen, c.items) << c.list;
    }
}

TEST(XmlLists, ElementsOfAWalkTrimAsEachAlone) {
    // The first three elements share one closing tag and so the same trailing blanks, and the
    // third is nothing but blanks. One trimmer serves the whole walk, so whatever it keeps from
    // one element must not change the result for the next.
    const std::string list = "<ID> a <ID>\tb <ID>  \r\n</ID><ID>c</ID><ID> </ID><ID></ID>";
    CElementTrimmer trimmer;
    ForEachXmlElement(list, "ID", [&](std::string_view e) {
        EXPECT_EQ(trimmer.Trim(e), os::TrimWhiteSpace(e)) << "[" << e << "]";
        // Equal text is not enough: two empty results compare equal wherever they lie. The
        // pointers show that both views start at the same place in the list, which has to outlive
        // them.
        EXPECT_EQ(trimmer.Trim(e).data(), os::TrimWhiteSpace(e).data());
        return true;
    });
}
