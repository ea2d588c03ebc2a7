#include "schedulecheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include "os/fileio.h"
#include "os/text.h"
#include "pluginhost/xmltags.h"

const char* const kScheduleCheckTitle = "ZUNA(FTP)プラグイン";
const char* const kScheduleDataMissingText = "スケジュールデータが取得できませんでした。";

const std::array<const char*, kScheduleStopCount> kScheduleStopTexts = {
    "番組データが取得できませんでした。",
    "不正な解像度の番組が含まれています。\n番組の解像度を480x272にしてください。",
    "番組中で、背景表示枠のサイズが不正です。背景表示枠を480x272にしてください。",
    "番組中で、背景と音声以外の表示枠が有効になっています。\nこれらの表示枠を無効にしてください。",
};

const std::array<const char*, kScheduleWarnCount> kScheduleWarnTexts = {
    "端末が対応していないコンテンツが背景に含まれています。\n"
    "端末が対応していないコンテンツの割り付けを解除してください。",
    "端末が対応していないコンテンツが音声に含まれています。\n"
    "端末が対応していないコンテンツの割り付けを解除してください。",
    "端末が対応していないパネル制御コマンドが使用されています。\n"
    "パネル電源ON/OFF以外の制御コマンドを削除してください。",
    "タイムテーブルの間隔が6日以上空いています。\nタイムテーブルの間隔は5日以内にしてください。",
    "パネル電源ONとパネル電源OFFの間隔が24時間以上になるものがあります。\n"
    "間隔を24時間未満となるようにしてください。",
    "パネル電源ONの制御コマンドが含まれていません。\n"
    "パネル電源ONの制御コマンドを設定してください。",
    "パネル電源OFFの制御コマンドが含まれていません。\n"
    "パネル電源OFFの制御コマンドを設定してください。",
    "スケジュール終了日のタイムテーブルの最後にパネル電源OFFの制御コマンドがありません。\n"
    "スケジュール終了日のタイムテーブルの最後にパネル電源OFFの制御コマンドを設定してください。",
    "電源OFF中に番組再生を開始するものがあります。\n"
    "番組開始前に、パネル電源ONの制御コマンドを設定してください。",
    "24:00と翌日の0:00とで異なる電源制御が行われているものがあります。\n"
    "どちらか一方の時刻を変更してください。",
};

namespace {

constexpr const char* kBackgroundExtensions = ".png;.jpeg;.jpg;.bmp;.wmv;";
constexpr const char* kSoundExtensions = ".wav;.wave;.mp3;.wma;";

std::string_view Element(std::string_view text, std::string_view tag) {
    std::string_view out;
    GetXmlTagView(out, text, tag);
    return out;
}

// A free name in the Temp folder: the first "<base><n>.xml" that is
// missing or could be deleted now. Only existing files are skipped, so the
// search ends.
std::string FreeTempPath(const std::string& folder, const char* base) {
    for (unsigned n = 0;; ++n) {
        const std::string path = os::JoinPath(folder, base + std::to_string(n) + ".xml");
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || ::unlink(path.c_str()) == 0) {
            return path;
        }
    }
}

bool ReadDescription(const std::string& path, std::string& out) {
    out.clear();
    return os::ReadWholeFile(path, out) && !out.empty();
}

// Whether a play item's file is of a kind the terminal plays: a file item
// ("1") whose path, trimmed, ends in one of the extensions (ASCII case
// ignored). Non-file items ("0") are never looked at.
bool IsSupportedItem(std::string_view item, const char* extensions) {
    const std::string_view path = os::TrimWhiteSpace(Element(item, "DATAPATH"));
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    const std::string wanted = os::AsciiLower(path.substr(dot)) + ";";
    return std::string_view(extensions).find(wanted) != std::string_view::npos;
}

// The first unsupported item of the frame's first PLAYLIST counts one
// warning and ends the frame's check.
void CheckPlaylist(std::string_view playlist, const char* extensions, int& counter) {
    bool found = false;
    ForEachXmlElement(playlist, "PLAYITEM", [&](std::string_view item) {
        const std::string_view type = Element(item, "TYPE");
        found = type != "0" && !(type == "1" && IsSupportedItem(item, extensions));
        return !found;
    });
    if (found) {
        ++counter;
    }
}

bool IsFullScreen(std::string_view text) {
    return Element(text, "X") == "0" && Element(text, "Y") == "0" && Element(text, "W") == "480" &&
           Element(text, "H") == "272";
}

std::string WithSuffix(const char* text, const std::string& name, const char* suffix) {
    return std::string(text) + "\n\nスケジュール[" + name + suffix;
}

}  // namespace

void ForEachXmlElement(std::string_view list, std::string_view tag,
                       const std::function<bool(std::string_view element)>& each) {
    size_t offset = 0;
    while (offset < list.size()) {
        std::string_view element;
        const int position = GetXmlTagView(element, list.substr(offset), tag);
        if (position < 0 || !each(element)) {
            return;
        }
        offset += size_t(position) + 1;
    }
}

bool FetchScheduleXml(const ScheduleCheckHost& host, const std::string& name, std::string& out) {
    out.clear();
    if (!host.GetScheduleData) {
        return false;
    }
    const std::string path = FreeTempPath(host.TempFolder, "schedule");
    if (!host.GetScheduleData(name.c_str(), 1, 0, path.c_str())) {
        return false;
    }
    return ReadDescription(path, out);
}

bool FetchProgramXml(const ScheduleCheckHost& host, const std::string& id, std::string& out) {
    out.clear();
    if (!host.GetProgramData) {
        return false;
    }
    const std::string path = FreeTempPath(host.TempFolder, "program");
    if (!host.GetProgramData(id.c_str(), path.c_str())) {
        return false;
    }
    return ReadDescription(path, out);
}

int CheckBackgroundPlaylist(std::string_view frame, ScheduleCounters& counters) {
    std::string_view playlist;
    if (GetXmlTagView(playlist, frame, "PLAYLIST") < 0) {
        return 1;
    }
    CheckPlaylist(playlist, kBackgroundExtensions, counters.Warn[SCHEDULE_WARN_BACKGROUND_CONTENT]);
    return 1;
}

int CheckSoundPlaylist(std::string_view frame, ScheduleCounters& counters) {
    std::string_view playlist;
    if (GetXmlTagView(playlist, frame, "PLAYLIST") < 0) {
        return 1;
    }
    if (Element(frame, "MUTE") == "1") {
        return 1;
    }
    CheckPlaylist(playlist, kSoundExtensions, counters.Warn[SCHEDULE_WARN_SOUND_CONTENT]);
    return 1;
}

int CheckProgramXml(std::string_view program, ScheduleCounters& counters) {
    if (!IsFullScreen(program)) {
        ++counters.Stop[SCHEDULE_STOP_RESOLUTION];
        return 1;
    }
    // Frames are numbered from 0 without gaps: the first missing number
    // ends the walk.
    for (int n = 0;; ++n) {
        std::string_view frame;
        if (GetXmlTagView(frame, program, "PANE" + std::to_string(n)) < 0) {
            break;
        }
        if (n == 0) {
            if (!IsFullScreen(frame)) {
                ++counters.Stop[SCHEDULE_STOP_BACKGROUND_SIZE];
                return 1;
            }
            CheckBackgroundPlaylist(frame, counters);
        } else if (n == 7) {
            CheckSoundPlaylist(frame, counters);
        } else if (Element(frame, "ENABLE") == "1") {
            ++counters.Stop[SCHEDULE_STOP_EXTRA_FRAMES];
            return 1;
        }
    }
    return 1;
}

int CheckProgram(const ScheduleCheckHost& host, const std::string& id, ScheduleCounters& counters) {
    std::string program;
    if (!FetchProgramXml(host, id, program)) {
        ++counters.Stop[SCHEDULE_STOP_NO_PROGRAM_DATA];
        return 1;
    }
    return CheckProgramXml(program, counters);
}

int ValidateSchedule(const ScheduleCheckHost& host, const std::string& scheduleName) {
    // Without a prompt nothing can be asked: every box counts as stop.
    auto ask = [&host](unsigned style, const std::string& text) {
        return host.Prompt ? host.Prompt(style, kScheduleCheckTitle, text) : PLUGIN_IDYES;
    };
    ScheduleCounters counters;
    std::string schedule;
    if (!FetchScheduleXml(host, scheduleName, schedule)) {
        ask(kScheduleOkStyle, kScheduleDataMissingText);
        return 0;
    }
    std::string displayName(Element(schedule, "NAME"));
    XmlUnescape(displayName);

    CheckScheduleRules(Element(schedule, "SCHEDULE"), counters);
    // Every listed program is checked, also after a blocking reason.
    ForEachXmlElement(Element(schedule, "ENUM_PROGRAMS"), "ID", [&](std::string_view id) {
        CheckProgram(host, std::string(os::TrimWhiteSpace(id)), counters);
        return true;
    });

    for (int i = 0; i < kScheduleStopCount; ++i) {
        if (counters.Stop[i] > 0) {
            ask(kScheduleOkStyle,
                WithSuffix(kScheduleStopTexts[i], displayName, "]の配信は行えません。"));
            return 0;
        }
    }
    for (int i = 0; i < kScheduleWarnCount; ++i) {
        if (counters.Warn[i] > 0 &&
            ask(kScheduleYesNoStyle, WithSuffix(kScheduleWarnTexts[i], displayName,
                                                "]の配信処理を中止しますか？")) == PLUGIN_IDYES) {
            return 0;
        }
    }
    return 1;
}
