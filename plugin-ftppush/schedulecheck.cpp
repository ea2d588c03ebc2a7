#include "schedulecheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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

// The longest extension of the lists above, its dot included.
constexpr size_t kMaxExtension = 5;

// Whether a trimmed path ends in one of the extensions (ASCII case
// ignored). The items of a list left open share their paths' ends, so only
// the path's last characters are looked at: a dot further back starts no
// extension of the lists.
bool HasExtension(std::string_view path, const char* extensions) {
    const size_t tail = std::min(path.size(), kMaxExtension + 1);
    const size_t last = path.substr(path.size() - tail).rfind('.');
    if (last == std::string_view::npos) {
        return false;
    }
    const size_t dot = path.size() - tail + last;
    if (dot == 0) {
        return false;
    }
    const std::string wanted = os::AsciiLower(path.substr(dot)) + ";";
    return std::string_view(extensions).find(wanted) != std::string_view::npos;
}

// Whether a play item's file is of a kind the terminal plays: a file item
// ("1") whose path, trimmed, ends in one of the extensions. Non-file items
// ("0") are never looked at.
class CSupportedItems {
public:
    CSupportedItems(const CXmlTagIndex& index, const char* extensions)
        : m_index(index), m_extensions(extensions) {}
    bool Supported(std::string_view item) {
        const std::string_view path = m_index.Element(item, "DATAPATH");
        // Items of a list left open name one path after another.
        if (path.data() != m_path.data() || path.size() != m_path.size()) {
            m_path = path;
            m_supported = HasExtension(m_trimmer.Trim(path), m_extensions);
        }
        return m_supported;
    }

private:
    const CXmlTagIndex& m_index;
    const char* m_extensions;
    CElementTrimmer m_trimmer;
    std::string_view m_path;
    bool m_supported = false;
};

// The first unsupported item of the frame's first PLAYLIST counts one
// warning and ends the frame's check.
void CheckPlaylist(const CXmlTagIndex& index, std::string_view playlist, const char* extensions,
                   int& counter) {
    CSupportedItems items(index, extensions);
    bool found = false;
    index.ForEach(playlist, "PLAYITEM", [&](std::string_view item) {
        const std::string_view type = index.Element(item, "TYPE");
        found = type != "0" && !(type == "1" && items.Supported(item));
        return !found;
    });
    if (found) {
        ++counter;
    }
}

bool IsFullScreen(const CXmlTagIndex& index, std::string_view text) {
    return index.Element(text, "X") == "0" && index.Element(text, "Y") == "0" &&
           index.Element(text, "W") == "480" && index.Element(text, "H") == "272";
}

int CheckBackgroundPlaylist(const CXmlTagIndex& index, std::string_view frame,
                            ScheduleCounters& counters) {
    std::string_view playlist;
    if (index.View(playlist, frame, "PLAYLIST") < 0) {
        return 1;
    }
    CheckPlaylist(index, playlist, kBackgroundExtensions,
                  counters.Warn[SCHEDULE_WARN_BACKGROUND_CONTENT]);
    return 1;
}

int CheckSoundPlaylist(const CXmlTagIndex& index, std::string_view frame,
                       ScheduleCounters& counters) {
    std::string_view playlist;
    if (index.View(playlist, frame, "PLAYLIST") < 0) {
        return 1;
    }
    if (index.Element(frame, "MUTE") == "1") {
        return 1;
    }
    CheckPlaylist(index, playlist, kSoundExtensions, counters.Warn[SCHEDULE_WARN_SOUND_CONTENT]);
    return 1;
}

std::string WithSuffix(const char* text, const std::string& name, const char* suffix) {
    return std::string(text) + "\n\nスケジュール[" + name + suffix;
}

}  // namespace

std::string_view CElementTrimmer::Trim(std::string_view element) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char* first = element.data();
    const char* end = element.data() + element.size();
    while (first != end && blank(*first)) {
        ++first;
    }
    if (end != m_end) {
        m_end = end;
        m_last = end;
        while (m_last != first && blank(m_last[-1])) {
            --m_last;
        }
    }
    // An earlier element with this end began sooner: what it found blank up
    // to its last character is blank for this one as well.
    const char* last = std::max(m_last, first);
    return std::string_view(first, size_t(last - first));
}

void ForEachXmlElement(std::string_view list, std::string_view tag,
                       const std::function<bool(std::string_view element)>& each) {
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    // Elements whose opening tags lie before one closing tag all end there
    // (a list left open): that closing tag is looked for once for them all.
    size_t end = std::string_view::npos;
    for (size_t from = 0; from < list.size();) {
        const size_t start = list.find(open, from);
        if (start == std::string_view::npos) {
            return;
        }
        if (end == std::string_view::npos || end < start) {
            end = list.find(close, start);
            if (end == std::string_view::npos) {
                return;
            }
        }
        const size_t inner = start + open.size();
        if (!each(inner <= end ? list.substr(inner, end - inner) : std::string_view())) {
            return;
        }
        from = start + 1;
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
    return CheckBackgroundPlaylist(CXmlTagIndex(frame), frame, counters);
}

int CheckSoundPlaylist(std::string_view frame, ScheduleCounters& counters) {
    return CheckSoundPlaylist(CXmlTagIndex(frame), frame, counters);
}

int CheckProgramXml(std::string_view program, ScheduleCounters& counters) {
    const CXmlTagIndex index(program);
    if (!IsFullScreen(index, program)) {
        ++counters.Stop[SCHEDULE_STOP_RESOLUTION];
        return 1;
    }
    // Frames are numbered from 0 without gaps: the first missing number
    // ends the walk.
    for (int n = 0;; ++n) {
        std::string_view frame;
        if (index.View(frame, program, "PANE" + std::to_string(n)) < 0) {
            break;
        }
        if (n == 0) {
            if (!IsFullScreen(index, frame)) {
                ++counters.Stop[SCHEDULE_STOP_BACKGROUND_SIZE];
                return 1;
            }
            CheckBackgroundPlaylist(index, frame, counters);
        } else if (n == 7) {
            CheckSoundPlaylist(index, frame, counters);
        } else if (index.Element(frame, "ENABLE") == "1") {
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
    CElementTrimmer trimmer;
    ForEachXmlElement(Element(schedule, "ENUM_PROGRAMS"), "ID", [&](std::string_view id) {
        CheckProgram(host, std::string(trimmer.Trim(id)), counters);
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
