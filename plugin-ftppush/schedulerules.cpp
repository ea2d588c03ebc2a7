// The timetable and power rules of the schedule check.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "os/datetime.h"
#include "os/text.h"
#include "pluginhost/xmltags.h"
#include "schedulecheck.h"

namespace {

constexpr int64_t kTimetableGapSeconds = 7 * 86400;
constexpr int64_t kPowerSpanSeconds = 86400;
// Power commands that meet at midnight count when they lie less than two
// seconds apart.
constexpr int64_t kMidnightSeconds = 2;

// Characters [from, from + count) of a text, as far as they exist.
std::string_view Piece(std::string_view text, size_t from, size_t count) {
    return from < text.size() ? text.substr(from, count) : std::string_view();
}

// YYYYMMDDhhmmss from "YYYY/MM/DD" and "hh:mm:ss", piece by piece, without
// checking or filling.
std::string Stamp(std::string_view date, std::string_view time) {
    std::string stamp;
    stamp.reserve(14);
    stamp.append(Piece(date, 0, 4)).append(Piece(date, 5, 2)).append(Piece(date, 8, 2));
    stamp.append(Piece(time, 0, 2)).append(Piece(time, 3, 2)).append(Piece(time, 6, 2));
    return stamp;
}

int Number(std::string_view piece) {
    return os::ParseLeadingInt(piece);
}

os::DateTime StampDateTime(std::string_view stamp) {
    return os::DateTime(Number(Piece(stamp, 0, 4)), Number(Piece(stamp, 4, 2)),
                        Number(Piece(stamp, 6, 2)), Number(Piece(stamp, 8, 2)),
                        Number(Piece(stamp, 10, 2)), Number(Piece(stamp, 12, 2)));
}

// A timetable's day; invalid when its DATE is missing or no real date.
os::DateTime TimetableDate(std::optional<std::string_view> date) {
    if (!date) {
        return os::DateTime::Invalid();
    }
    return os::DateTime(Number(Piece(*date, 0, 4)), Number(Piece(*date, 5, 2)),
                        Number(Piece(*date, 8, 2)));
}

// Stamps in document order, taken from the front.
class StampQueue {
public:
    void Push(std::string stamp) { m_stamps.push_back(std::move(stamp)); }
    bool Empty() const { return m_next == m_stamps.size(); }
    const std::string* Front() const { return Empty() ? nullptr : &m_stamps[m_next]; }
    void Pop() { ++m_next; }

private:
    std::vector<std::string> m_stamps;
    size_t m_next = 0;
};

using TimePair = std::pair<std::string_view, std::string_view>;

// Two texts of each item of a list (a program's TIME_FROM and TIME_TO, a
// command's COMMAND and TIME). Timetables left open share their lists, one
// after the other: a list read last time is not read again.
class CListTimes {
public:
    CListTimes(const CXmlTagIndex& index, const char* item, const char* first, const char* second)
        : m_index(index), m_item(item), m_first(first), m_second(second) {}
    const std::vector<TimePair>& Of(std::string_view list) {
        if (list.data() != m_list.data() || list.size() != m_list.size()) {
            m_list = list;
            m_pairs.clear();
            m_index.ForEach(list, m_item, [this](std::string_view e) {
                m_pairs.emplace_back(m_index.Element(e, m_first), m_index.Element(e, m_second));
                return true;
            });
        }
        return m_pairs;
    }

private:
    const CXmlTagIndex& m_index;
    const char* m_item;
    const char* m_first;
    const char* m_second;
    std::string_view m_list;
    std::vector<TimePair> m_pairs;
};

// a <= b where an empty queue sorts after every stamp.
bool NotAfter(const std::string* a, const std::string* b) {
    return a && (!b || *a <= *b);
}

bool MeetAtMidnight(const std::string& on, const std::string& off) {
    const std::string_view onTime = Piece(on, 8, 6);
    const std::string_view offTime = Piece(off, 8, 6);
    if (!((onTime == "235959" && offTime == "000000") ||
          (offTime == "235959" && onTime == "000000"))) {
        return false;
    }
    const os::DateTime a = StampDateTime(on);
    const os::DateTime b = StampDateTime(off);
    if (!a.IsValid() || !b.IsValid()) {
        return false;
    }
    const int64_t apart = a.SerialSeconds() > b.SerialSeconds()
                              ? a.SerialSeconds() - b.SerialSeconds()
                              : b.SerialSeconds() - a.SerialSeconds();
    return apart > 0 && apart < kMidnightSeconds;
}

}  // namespace

int CheckScheduleRules(std::string_view schedule, ScheduleCounters& counters) {
    auto& warn = counters.Warn;
    StampQueue starts, ends, ons, offs;

    // Timetables, programs and commands left open nest in one another: each
    // element is looked up in the index rather than found by a scan.
    const CXmlTagIndex index(schedule);
    CElementTrimmer trimmer;
    CListTimes programs(index, "PROGRAMITEM", "TIME_FROM", "TIME_TO");
    CListTimes commands(index, "COMMANDITEM", "COMMAND", "TIME");
    os::DateTime previous = os::DateTime::NoDate();
    os::DateTime current = os::DateTime::NoDate();
    index.ForEach(
        index.Element(schedule, "TIMETABLELIST"), "TIMETABLEITEM", [&](std::string_view element) {
            const std::string_view item = trimmer.Trim(element);
            // The day is read inside the timetable itself: one without a DATE
            // has no day and never borrows the next timetable's.
            std::optional<std::string_view> date;
            std::string_view dateText;
            if (index.View(dateText, item, "DATE") >= 0) {
                date = dateText;
            }

            previous = current;
            current = TimetableDate(date);
            if (!previous.IsValid() || previous.Year() < 2000) {
                previous = current;
            }
            if (previous.IsValid() && current.IsValid() &&
                current.SerialSeconds() - previous.SerialSeconds() >= kTimetableGapSeconds) {
                ++warn[SCHEDULE_WARN_TIMETABLE_GAP];
            }

            for (const TimePair& p : programs.Of(index.Element(item, "PROGRAMLIST"))) {
                starts.Push(Stamp(dateText, p.first));
                ends.Push(Stamp(dateText, p.second));
            }
            for (const TimePair& c : commands.Of(index.Element(item, "COMMANDLIST"))) {
                if (c.first == "2") {
                    ons.Push(Stamp(dateText, c.second));
                } else if (c.first == "3") {
                    offs.Push(Stamp(dateText, c.second));
                } else {
                    ++warn[SCHEDULE_WARN_CONTROL_COMMAND];
                }
            }
            return true;
        });
    if (ons.Empty()) {
        ++warn[SCHEDULE_WARN_NO_POWER_ON];
    }
    if (offs.Empty()) {
        ++warn[SCHEDULE_WARN_NO_POWER_OFF];
    }

    // The power sweep: the four queues merged by their first stamps. At
    // equal stamps an ON goes first, then a start, then an end, then an OFF;
    // an empty queue is never taken from.
    bool powerOn = false;
    os::DateTime lastOn = os::DateTime::NoDate();
    while (!(starts.Empty() && ends.Empty() && ons.Empty() && offs.Empty())) {
        const std::string* s = starts.Front();
        const std::string* e = ends.Front();
        const std::string* n = ons.Front();
        const std::string* f = offs.Front();
        if (n && f && MeetAtMidnight(*n, *f)) {
            ++warn[SCHEDULE_WARN_MIDNIGHT_CONFLICT];
        }
        if (NotAfter(n, s) && NotAfter(n, e) && NotAfter(n, f)) {
            powerOn = true;
            lastOn = StampDateTime(*n);
            ons.Pop();
        } else if (NotAfter(s, e) && NotAfter(s, f)) {
            if (!powerOn) {
                ++warn[SCHEDULE_WARN_PLAY_WHILE_OFF];
            }
            starts.Pop();
        } else if (f && (!e || *e > *f)) {
            const os::DateTime off = StampDateTime(*f);
            if (powerOn && off.IsValid() && lastOn.IsValid() &&
                off.SerialSeconds() - lastOn.SerialSeconds() >= kPowerSpanSeconds) {
                ++warn[SCHEDULE_WARN_ON_OFF_SPAN];
            }
            powerOn = false;
            offs.Pop();
        } else {
            ends.Pop();
        }
    }
    if (powerOn) {
        ++warn[SCHEDULE_WARN_NO_FINAL_POWER_OFF];
    }
    return 1;
}
