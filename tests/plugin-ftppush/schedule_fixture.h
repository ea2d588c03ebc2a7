// Schedule and program descriptions as the host's data callbacks write them,
// and fake callbacks that serve them from a table, for the schedule check's
// tests. One FakeDescriptions object is active at a time.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plugin-ftppush/schedulecheck.h"
#include "plugin/pluginapi.h"

namespace hoistertest {

struct Timetable {
    std::string Date;                                           // "2008/04/01"; "-" for none
    std::vector<std::pair<std::string, std::string>> Programs;  // from, to
    std::vector<std::pair<std::string, std::string>> Commands;  // time, code
};

std::string ScheduleXml(const std::string& name, const std::vector<Timetable>& timetables,
                        const std::vector<std::string>& programIds);
// The SCHEDULE element's text alone.
std::string ScheduleText(const std::vector<Timetable>& timetables);

struct PlayItem {
    std::string Type;  // "-" for none
    std::string Path;
};

struct Frame {
    int Number = 0;
    std::string Enable = "1";
    std::string X = "0", Y = "0", W = "480", H = "272";
    std::vector<PlayItem> Items;
    bool HasPlaylist = true;
    std::string Mute;  // "" for none
};

std::string ProgramXml(const std::vector<Frame>& frames, const std::string& size = "0,0,480,272");

// A program that passes every rule: a full-screen background of .jpg and
// .wmv items and a muted sound frame.
std::string GoodProgram();

// One ON at 08:00, a program 09:00-17:00 and an OFF at 20:00 on 2008/04/01.
std::vector<Timetable> GoodDay();

// The descriptions the fake callbacks serve, by name; a missing name makes
// the callback fail. Each served file is recorded.
class FakeDescriptions {
public:
    FakeDescriptions();
    ~FakeDescriptions();
    std::map<std::string, std::string> Schedules;
    std::map<std::string, std::string> Programs;
    std::vector<std::string> Paths;  // output paths asked for, in order

    static int GetScheduleData(const char* name, int value1, int value2, const char* outputPath);
    static int GetTimetableData(const char* name, int value, const char* outputPath);
    static int GetProgramData(const char* name, const char* outputPath);
    static const PluginHostCallbacks& Callbacks();
};

// One box as the prompt saw it.
struct Box {
    unsigned Style = 0;
    std::string Title;
    std::string Text;
    bool operator==(const Box&) const = default;
};

// Answers boxes from a list (then No), recording each.
class RecordingPrompt {
public:
    explicit RecordingPrompt(std::vector<int> answers = {}) : m_answers(std::move(answers)) {}
    int Ask(unsigned style, const std::string& title, const std::string& text);
    CheckPrompt AsPrompt() {
        return [this](unsigned style, const std::string& title, const std::string& text) {
            return Ask(style, title, text);
        };
    }
    std::vector<Box> Boxes;

private:
    std::vector<int> m_answers;
};

// The warning box of a warning text and schedule name, and the blocking box.
Box WarnBox(ScheduleWarn warn, const std::string& name);
Box StopBox(ScheduleStop stop, const std::string& name);

}  // namespace hoistertest
