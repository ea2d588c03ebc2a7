/*
 * Prepares what the player is given and runs the work of a preview on a thread of its own.
 * WritePreviewConfig turns the options into the text of an INI file, and BuildShowboxArgv puts
 * that file's path, the optional position and the program on the command line. CPreviewRunner
 * holds one thread and a running flag behind a mutex. The thread clears the flag itself when its
 * body is done, while joining it is left to the next Start or to Wait.
 */
#include "previewer/core/previewrun.h"

#include <cstdio>
#include <system_error>

#include "os/fileio.h"
#include "os/profile.h"

namespace {

// A line break inside a value would end the entry and let the rest be read as another line of the
// file. Each character is replaced singly, so a CR LF pair becomes two spaces.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

void Key(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += '=';
    out += OneLine(value);
    out += "\r\n";
}

const char* Flag(bool on) {
    return on ? "1" : "0";
}

}  // namespace

bool WritePreviewConfig(const std::string& path, const PreviewOptions& o) {
    char afterTime[32];
    std::snprintf(afterTime, sizeof afterTime, "%02d%02d%02d", o.afterHour, o.afterMinute,
                  o.afterSecond);
    std::string text = "[AfterTime]\r\n";
    Key(text, "Enable", Flag(o.afterTimeEnabled));
    Key(text, "Time", afterTime);
    text += "[Condition]\r\n";
    Key(text, "Enable", Flag(o.conditionEnabled));
    Key(text, "Date", o.conditionDateTime.Format("%Y%m%d"));
    Key(text, "Time", o.conditionDateTime.Format("%H%M%S"));
    Key(text, "PanelName", o.panelName);
    Key(text, "GroupName", o.groupName);
    Key(text, "Comment1", o.comment1);
    Key(text, "Comment2", o.comment2);
    Key(text, "Comment3", o.comment3);
    text += "[Bezel]\r\n";
    Key(text, "Enable", Flag(o.bezelEnabled));
    Key(text, "Horizontal", std::to_string(o.horizontal));
    Key(text, "Vertical", std::to_string(o.vertical));
    Key(text, "Width", std::to_string(o.bezelWidth));
    return os::WriteFileAtomic(path, text);
}

PreviewPos ReadPreviewPos(const std::string& iniPath, int screenWidth, int screenHeight) {
    PreviewPos pos;
    const os::Profile ini(iniPath);
    pos.left = ini.GetInt("PreviewPos", "Left", 0);
    pos.top = ini.GetInt("PreviewPos", "Top", pos.left);
    // A missing size takes that of the screen, so an INI file without this section gives the full
    // screen at 0, 0.
    pos.width = ini.GetInt("PreviewPos", "Width", screenWidth);
    pos.height = ini.GetInt("PreviewPos", "Height", screenHeight);
    return pos;
}

std::vector<std::string> BuildShowboxArgv(const std::string& player, const std::string& config,
                                          const PreviewPos* position, const std::string& program) {
    std::vector<std::string> argv = {player, "/preview", "/config", config};
    if (position) {
        argv.insert(argv.end(),
                    {"/xpos", std::to_string(position->left), "/ypos",
                     std::to_string(position->top), "/width", std::to_string(position->width),
                     "/height", std::to_string(position->height)});
    }
    argv.insert(argv.end(), {"/timetablename", "_webprev", program});
    return argv;
}

bool CPreviewRunner::IsRunning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

bool CPreviewRunner::Start(std::function<void()> body, std::function<void()> after) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running) {
        return false;
    }
    // A finished thread stays joinable until it is joined, and assigning over it would end the
    // program through std::terminate.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    try {
        m_running = true;
        m_thread = std::thread([this, body = std::move(body), after = std::move(after)] {
            body();
            {
                std::lock_guard<std::mutex> done(m_mutex);
                m_running = false;
            }
            // Called with the mutex released, as a hook that asks IsRunning would otherwise block
            // on it.
            if (after) {
                after();
            }
        });
    } catch (const std::system_error&) {
        m_running = false;
        return false;
    }
    return true;
}

void CPreviewRunner::Wait() {
    // The thread is moved out and joined without the lock, because the worker needs the mutex to
    // clear m_running before it can end.
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        thread.swap(m_thread);
    }
    if (thread.joinable()) {
        thread.join();
    }
}
