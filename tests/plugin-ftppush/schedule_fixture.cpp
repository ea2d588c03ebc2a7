/*
 * Builds schedule and program descriptions as XML text from small structs, and serves them through
 * host callbacks that write a text to the path the caller names. A test fills the maps of a
 * FakeDescriptions, and the static callbacks reach that object through one file-level pointer, so
 * it has to exist before they are called. The prompt records each box and plays back queued
 * answers, and the box builders give the expected boxes to compare with the recorded ones.
 */
#include "schedule_fixture.h"

#include <fstream>

namespace hoistertest {

namespace {

// The callbacks carry no context argument, so they find their tables here. Null, before
// construction or after destruction, makes them return 0.
FakeDescriptions* g_active = nullptr;

// Inserts the text unescaped, so a test that wants an ampersand in a name passes it already
// escaped.
std::string Tag(const std::string& tag, const std::string& text) {
    return "<" + tag + ">" + text + "</" + tag + ">";
}

int Serve(const std::map<std::string, std::string>& table, const char* name,
          const char* outputPath) {
    if (!g_active || !name || !outputPath) {
        return 0;
    }
    // Recorded before the lookup, so a request for an unknown name shows up in Paths too.
    g_active->Paths.push_back(outputPath);
    const auto found = table.find(name);
    if (found == table.end()) {
        return 0;
    }
    // The temporary stream closes at the end of this statement, so the file is complete before 1
    // is returned; binary mode keeps the line ends as built.
    std::ofstream(outputPath, std::ios::binary) << found->second;
    return 1;
}

}  // namespace

std::string ScheduleText(const std::vector<Timetable>& timetables) {
    std::string list;
    for (const Timetable& t : timetables) {
        std::string programs;
        for (const auto& [from, to] : t.Programs) {
            programs += Tag("PROGRAMITEM", Tag("TIME_FROM", from) + Tag("TIME_TO", to)) + "\r\n";
        }
        std::string commands;
        for (const auto& [time, code] : t.Commands) {
            commands += Tag("COMMANDITEM", Tag("TIME", time) + Tag("COMMAND", code)) + "\r\n";
        }
        // A date of "-" drops the element, while an empty date still writes an empty DATE.
        const std::string date = t.Date == "-" ? "" : Tag("DATE", t.Date);
        list += Tag("TIMETABLEITEM", "\r\n" + date + "\r\n" + Tag("PROGRAMLIST", programs) +
                                         "\r\n" + Tag("COMMANDLIST", commands) + "\r\n") +
                "\r\n";
    }
    return Tag("TIMETABLELIST", "\r\n" + list);
}

std::string ScheduleXml(const std::string& name, const std::vector<Timetable>& timetables,
                        const std::vector<std::string>& programIds) {
    std::string ids;
    for (const std::string& id : programIds) {
        // The blank and the line end around the ID make the reader trim it before asking for the
        // program.
        ids += Tag("ID", " " + id + "\r\n");
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SCHEDULEDATA>\r\n" + Tag("NAME", name) +
           "\r\n" + Tag("SCHEDULE", ScheduleText(timetables)) + "\r\n" + Tag("ENUM_PROGRAMS", ids) +
           "\r\n</SCHEDULEDATA>\r\n";
}

std::string ProgramXml(const std::vector<Frame>& frames, const std::string& size) {
    std::string values[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = size.find(',', start);
        values[i] =
            size.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // After the last field, start stays at the end of the string, where substr gives an empty
        // value instead of throwing: "0,0" yields 0, 0 and two empty fields.
        start = comma == std::string::npos ? size.size() : comma + 1;
    }
    std::string xml = "<PROGRAMDATA>" + Tag("X", values[0]) + Tag("Y", values[1]) +
                      Tag("W", values[2]) + Tag("H", values[3]) + "\r\n";
    for (const Frame& f : frames) {
        std::string items;
        for (const PlayItem& item : f.Items) {
            items += Tag("PLAYITEM", (item.Type == "-" ? "" : Tag("TYPE", item.Type)) +
                                         Tag("DATAPATH", item.Path));
        }
        std::string inner =
            Tag("ENABLE", f.Enable) + Tag("X", f.X) + Tag("Y", f.Y) + Tag("W", f.W) + Tag("H", f.H);
        if (f.HasPlaylist) {
            inner += Tag("PLAYLIST", items);
        }
        if (!f.Mute.empty()) {
            inner += Tag("MUTE", f.Mute);
        }
        xml += Tag("PANE" + std::to_string(f.Number), inner) + "\r\n";
    }
    return xml + "</PROGRAMDATA>\r\n";
}

std::string GoodProgram() {
    std::vector<Frame> frames;
    Frame background;
    background.Items = {{"1", "C:\\Content\\a.jpg"}, {"0", ""}, {"1", " movie.wmv "}};
    frames.push_back(background);
    // Frames 1 to 6 are written, switched off, because frames are read up to the first missing
    // number; a gap would leave frame 7 unread.
    for (int n = 1; n < 7; ++n) {
        Frame off;
        off.Number = n;
        off.Enable = "0";
        off.W = "100";
        frames.push_back(off);
    }
    Frame sound;
    sound.Number = 7;
    sound.Items = {{"1", "clip.gif"}};
    sound.Mute = "1";
    frames.push_back(sound);
    return ProgramXml(frames);
}

std::vector<Timetable> GoodDay() {
    return {{"2008/04/01", {{"09:00:00", "17:00:00"}}, {{"08:00:00", "2"}, {"20:00:00", "3"}}}};
}

FakeDescriptions::FakeDescriptions() {
    g_active = this;
}

FakeDescriptions::~FakeDescriptions() {
    g_active = nullptr;
}

int FakeDescriptions::GetScheduleData(const char* name, int value1, int value2,
                                      const char* outputPath) {
    // Other argument values fail before a path is recorded.
    if (value1 != 1 || value2 != 0) {
        return 0;
    }
    return g_active ? Serve(g_active->Schedules, name, outputPath) : 0;
}

int FakeDescriptions::GetTimetableData(const char*, int, const char*) {
    return 0;
}

int FakeDescriptions::GetProgramData(const char* name, const char* outputPath) {
    return g_active ? Serve(g_active->Programs, name, outputPath) : 0;
}

const PluginHostCallbacks& FakeDescriptions::Callbacks() {
    static const PluginHostCallbacks table{nullptr, nullptr, &GetScheduleData, &GetTimetableData,
                                           &GetProgramData};
    return table;
}

int RecordingPrompt::Ask(unsigned style, const std::string& title, const std::string& text) {
    Boxes.push_back({style, title, text});
    if (m_answers.empty()) {
        // With the answers used up, a yes/no box gets No, which lets the check go on, and another
        // box gets OK.
        return (style & PLUGIN_MB_YESNO) ? PLUGIN_IDNO : PLUGIN_IDOK;
    }
    const int answer = m_answers.front();
    m_answers.erase(m_answers.begin());
    return answer;
}

Box WarnBox(ScheduleWarn warn, const std::string& name) {
    return {0x52034, "ZUNA(FTP)プラグイン",
            std::string(kScheduleWarnTexts[warn]) + "\n\nスケジュール[" + name +
                "]の配信処理を中止しますか？"};
}

Box StopBox(ScheduleStop stop, const std::string& name) {
    return {0x52030, "ZUNA(FTP)プラグイン",
            std::string(kScheduleStopTexts[stop]) + "\n\nスケジュール[" + name +
                "]の配信は行えません。"};
}

}  // namespace hoistertest
