// The ZUNA plug-in's two heavy paths, each in a fresh process so its peak
// resident size is its own:
//   - the schedule check of a one-year schedule (365 timetables x 20
//     programs x 4 commands, about 3 MB) with 100 program descriptions,
//     fetched through callbacks as files, as the host writes them;
//   - the log cut to 1024 lines of a 10 MB and a 100 MB log.
// Run: build/default/bin/hoister_bench
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/childrun.h"
#include "bench/support/smoke.h"
#include "bench/support/timing.h"
#include "plugin-ftppush/pluginlog.h"
#include "plugin-ftppush/schedulecheck.h"

namespace {

using benchsupport::BestChildRun;
using Result = benchsupport::ChildResult;

// Pads to two digits for dates and times: 7 gives "07", 12 gives "12". Callers pass only
// non-negative values.
std::string Two(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// The number at the end is all that tells two names apart. YearSchedule uses this for both the
// timetable entries and the ID list, so the two match exactly.
std::string ProgramName(int n) {
    return "Programs/Entrance hall west/Spring campaign 2009/Weekday morning loop with the new "
           "product line, the opening hours, the weather and the local news for the lobby "
           "screens of the ground floor, shown between the doors and the reception desk of the "
           "main building " +
           std::to_string(n) + ".prg";
}

// These are globals because the host callbacks are plain functions and can't capture them. main
// fills both before the first check runs.
std::string g_schedule;
std::string g_program;

std::string YearSchedule() {
    std::string list;
    int month = 1, day = 1;
    const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int t = 0; t < 365; ++t) {
        const std::string date = "2009/" + Two(month) + "/" + Two(day);
        std::string programs;
        for (int p = 0; p < 20; ++p) {
            // Minutes since midnight, in half-hour slots from 08:00. Each program ends 29 minutes
            // after its start, so slots never overlap: p = 1 runs 08:30 to 08:59, and p = 19 runs
            // 17:30 to 17:59.
            const int from = 8 * 60 + p * 30;
            // As the host's database layer writes it, with long program file
            // names (100 programs in turn) so that the year is about 3 MB.
            programs += "<PROGRAMITEM><PROGRAM>" + ProgramName((t * 20 + p) % 100) +
                        "</PROGRAM><TIME_FROM>" + Two(from / 60) + ":" + Two(from % 60) +
                        ":00</TIME_FROM><TIME_TO>" + Two((from + 29) / 60) + ":" +
                        Two((from + 29) % 60) + ":00</TIME_TO></PROGRAMITEM>";
        }
        std::string commands;
        const char* const times[] = {"07:30:00", "12:00:00", "12:30:00", "19:00:00"};
        const char* const codes[] = {"2", "3", "2", "3"};
        for (int c = 0; c < 4; ++c) {
            commands += std::string("<COMMANDITEM><TIME>") + times[c] + "</TIME><COMMAND>" +
                        codes[c] + "</COMMAND></COMMANDITEM>";
        }
        list += "<TIMETABLEITEM><DATE>" + date + "</DATE><PROGRAMLIST>" + programs +
                "</PROGRAMLIST><COMMANDLIST>" + commands + "</COMMANDLIST></TIMETABLEITEM>";
        // The day count is that of a non-leap year. The last pass, 31 December, moves month to 13,
        // but the loop ends before days is indexed with it.
        if (++day > days[month - 1]) {
            day = 1;
            ++month;
        }
    }
    // The names cycle every five days (5 x 20 = 100), so each ID listed here is used by the
    // timetables.
    std::string ids;
    for (int p = 0; p < 100; ++p) {
        ids += "<ID>" + ProgramName(p) + "</ID>";
    }
    return "<NAME>One year</NAME>\r\n<SCHEDULE><TIMETABLELIST>\r\n" + list +
           "</TIMETABLELIST></SCHEDULE>\r\n<ENUM_PROGRAMS>\r\n" + ids + "</ENUM_PROGRAMS>\r\n";
}

// One description stands for all 100 programs. It has eight panes of 20 items each; only panes 0
// and 7 are enabled, and pane 7 lists .mp3 items where the others list .jpg.
std::string Program() {
    std::string xml = "<X>0</X><Y>0</Y><W>480</W><H>272</H>\r\n";
    for (int n = 0; n < 8; ++n) {
        std::string items;
        for (int i = 0; i < 20; ++i) {
            items += std::string("<PLAYITEM><TYPE>1</TYPE><DATAPATH>/content/item") +
                     std::to_string(i) + (n == 7 ? ".mp3" : ".jpg") + "</DATAPATH></PLAYITEM>";
        }
        xml += "<PANE" + std::to_string(n) + "><ENABLE>" + (n == 0 || n == 7 ? "1" : "0") +
               "</ENABLE><X>0</X><Y>0</Y><W>480</W><H>272</H><PLAYLIST>" + items +
               "</PLAYLIST></PANE" + std::to_string(n) + ">\r\n";
    }
    return xml;
}

int Serve(const std::string& text, const char* outputPath) {
    // The temporary stream closes at the end of this statement, so the text is flushed before the
    // caller reads the file.
    std::ofstream(outputPath, std::ios::binary) << text;
    return 1;
}

int GetScheduleData(const char*, int, int, const char* outputPath) {
    return Serve(g_schedule, outputPath);
}

int GetProgramData(const char*, const char* outputPath) {
    return Serve(g_program, outputPath);
}

// Writes whole lines until the size is reached, so the file can exceed bytes by less than one
// line. It streams them rather than building the log in memory, which would raise the peak
// measured in the same run.
void WriteLog(const std::string& path, size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    const std::string line =
        "2026/04/01 08:00:00: Trace: CreateProcess() Succeeded : PATH='/opt/lumelle/zunaSkedda' "
        "PARAMS='zunaSkedda -m'\r\n";
    for (size_t written = 0; written < bytes; written += line.size()) {
        out << line;
    }
}

}  // namespace

int main() {
    const std::string root =
        std::filesystem::temp_directory_path() / ("hoister-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(root + "/Temp");
    std::filesystem::create_directories(root + "/run");
    // Set before the runs start, so that they inherit it.
    setenv("LUMELLE_RUNTIME_DIR", (root + "/run").c_str(), 1);

    g_schedule = YearSchedule();
    g_program = Program();
    const Result check = BestChildRun(5, [&] {
        // The last callback answers No to every question, so the check never waits for a user.
        const ScheduleCheckHost host{
            root + "/Temp", &GetScheduleData, &GetProgramData,
            [](unsigned, const std::string&, const std::string&) { return PLUGIN_IDNO; }};
        return ValidateSchedule(host, "year.sch") == 1 ? 0 : 2;
    });
    // The schedule size is in units of 1,000,000 bytes, while the peak is converted from KB by
    // 1024.
    std::printf("schedule check, %.1f MB schedule, 100 programs: %.1f ms, peak %.1f MB\n",
                g_schedule.size() / 1e6, check.seconds * 1000, check.peakKb / 1024.0);

    for (size_t megabytes :
         benchsupport::SmokeRun() ? std::vector<size_t>{1} : std::vector<size_t>{10, 100}) {
        const std::string log = root + "/zuna.log";
        const Result cut = BestChildRun(3, [&] {
            // The cut shortens the file, so each run writes the log anew. Writing stays outside
            // the timed call below, though it happens in the run whose peak is reported.
            WriteLog(log, megabytes * 1000 * 1000);
            CPluginLog pluginLog;
            pluginLog.SetPath(log.c_str());
            const double ms = benchsupport::MillisOnce([&] { pluginLog.KeepLastLines(1024); });
            std::printf("  cut of a %zu MB log: %.1f ms\n", megabytes, ms);
            // Pushes the line out of the stdio buffer before the run ends, whichever way its
            // process exits.
            std::fflush(stdout);
            return 0;
        });
        std::printf("log cut to 1024 lines, %zu MB log: peak %.1f MB\n", megabytes,
                    cut.peakKb / 1024.0);
    }
    std::filesystem::remove_all(root);
    return 0;
}
