/*
 * Keeps one record of the icon (ID, image, tip, callback) and hands it whole to a shell object,
 * which shows it and sends clicks back through the callback. Both ways of adding go through
 * Prepare, then repeat TryOnce until Added or the last Refused ends them; one sleeps between
 * tries, the other re-arms a timer. From then on m_added gates changes of image or tip and the
 * menu, until Remove clears it.
 */
#include "shared/gui/trayicon.h"

#include <cstdio>

#include <wx/taskbar.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "os/text.h"
#include "oswx/popupmenu.h"

namespace {

std::string CutTip(const std::string& tip) {
    return tip.substr(0, os::Utf8CutLength(tip, CTrayIcon::kTipMax));
}

}  // namespace

CTrayIcon::DesktopShell::DesktopShell(std::unique_ptr<wxTaskBarIcon> icon)
    : m_icon(icon ? std::move(icon) : std::make_unique<wxTaskBarIcon>()) {
    m_icon->Bind(wxEVT_TASKBAR_LEFT_DOWN,
                 [this](wxTaskBarIconEvent&) { Forward(CTrayIcon::kLeftButtonUp); });
    // The platform's "show the menu now" click.
    m_icon->Bind(wxEVT_TASKBAR_CLICK,
                 [this](wxTaskBarIconEvent&) { Forward(CTrayIcon::kRightButtonUp); });
}

CTrayIcon::DesktopShell::~DesktopShell() {
    m_icon->RemoveIcon();
}

bool CTrayIcon::DesktopShell::Add(const Record& record) {
    return Show(record);
}

bool CTrayIcon::DesktopShell::Modify(const Record& record) {
    return Show(record);
}

bool CTrayIcon::DesktopShell::Delete(const Record&) {
    // Dropped before the icon goes, so a click that still arrives finds no callback in Forward.
    m_notify = nullptr;
    return m_icon->RemoveIcon();
}

bool CTrayIcon::DesktopShell::PopupMenu(wxMenu* menu) {
    return os::PopupMenu(*m_icon, *menu);
}

bool CTrayIcon::DesktopShell::Show(const Record& record) {
    m_iconId = record.iconId;
    m_notify = record.notify;
    return m_icon->SetIcon(record.icon, wxString::FromUTF8(record.tip));
}

void CTrayIcon::DesktopShell::Forward(unsigned mouseMessage) {
    if (m_notify) {
        m_notify(m_iconId, mouseMessage);
    }
}

void CTrayIcon::Shell::Sleep(int ms) {
    wxMilliSleep(unsigned(ms));
}

bool CTrayIcon::Shell::IsAvailable() {
    return CTrayIcon::IsAvailable();
}

CTrayIcon::CTrayIcon() : CTrayIcon(nullptr) {}

// A null shell stays null until Prepare makes the desktop one, so methods that use m_shell check
// m_added first.
CTrayIcon::CTrayIcon(std::unique_ptr<Shell> shell) : m_shell(std::move(shell)) {}

CTrayIcon::~CTrayIcon() {
    Remove();
}

bool CTrayIcon::IsAvailable() {
    return wxTaskBarIcon::IsAvailable();
}

void CTrayIcon::Error(const std::string& line) const {
    if (m_log) {
        m_log(true, line);
    }
}

void CTrayIcon::Trace(const std::string& line) const {
    if (m_log) {
        m_log(false, line);
    }
}

bool CTrayIcon::Create(Notify notify, const wxBitmapBundle& icon, unsigned iconId,
                       const std::string* tip) {
    if (!icon.IsOk()) {
        Error("Cannot load tray icon data.");
        return false;
    }
    return Add(std::move(notify), icon, iconId, tip);
}

bool CTrayIcon::Add(Notify notify, const wxBitmapBundle& icon, unsigned iconId,
                    const std::string* tip) {
    if (!Prepare(std::move(notify), icon, iconId, tip)) {
        return false;
    }
    // The sleep comes before the count, so 120 refusals block the caller for 120 x 3 s = 6
    // minutes.
    while (!TryOnce()) {
        m_shell->Sleep(kRetryDelayMs);
        if (Refused()) {
            // A later Remove still asks the shell to delete the icon.
            m_added = true;
            return false;
        }
    }
    Added();
    return true;
}

bool CTrayIcon::CreateWithoutWaiting(Notify notify, const wxBitmapBundle& icon, unsigned iconId,
                                     const std::string* tip) {
    if (!icon.IsOk()) {
        Error("Cannot load tray icon data.");
        return false;
    }
    if (!Prepare(std::move(notify), icon, iconId, tip)) {
        return false;
    }
    // The timer is made and bound once, then reused by later addings; a second Bind would run two
    // tries per tick.
    if (!m_retry) {
        m_retry = std::make_unique<wxTimer>();
        m_retry->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { TryOnTimer(); });
    }
    TryOnTimer();
    return true;
}

bool CTrayIcon::Prepare(Notify notify, const wxBitmapBundle& icon, unsigned iconId,
                        const std::string* tip) {
    // A blocking adding that gave up leaves m_added set, so Remove must come before the next one;
    // one that gave up on the timer can be started again at once.
    if (m_added || (m_retry && m_retry->IsRunning())) {
        Error("Tray icon is already created.");
        return false;
    }
    if (!m_shell) {
        m_shell = std::make_unique<DesktopShell>();
    }
    m_record.iconId = iconId;
    m_record.icon = icon;
    m_record.notify = std::move(notify);
    m_record.tip = tip ? CutTip(*tip) : std::string();
    m_tries = 0;
    m_error = 0;
    return true;
}

bool CTrayIcon::TryOnce() {
    if (m_shell->Add(m_record)) {
        return true;
    }
    // Read before Modify, whose own outcome could replace the error of the refused Add.
    m_error = m_shell->LastError();
    if (m_shell->Modify(m_record)) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "Shell_NotifyIcon(ADD) failed(%d), but Shell_NotifyIcon(MODIFY) "
                      "succeed(%d).",
                      m_error, m_tries);
        Error(line);
        return true;
    }
    return false;
}

void CTrayIcon::Added() {
    m_added = true;
    if (m_tries > 0) {
        Trace("Shell_NotifyIcon Retried... " + std::to_string(m_tries));
    }
}

bool CTrayIcon::Refused() {
    // Counts first: refusals 1 to 119 return false and allow another try, the 120th logs the
    // failure and returns true.
    if (++m_tries < kAddTries) {
        return false;
    }
    char line[96];
    std::snprintf(line, sizeof line, "Shell_NotifyIcon Failed... %d, %d", m_error, kAddTries);
    Error(line);
    return true;
}

void CTrayIcon::TryOnTimer() {
    // Without a notification area the icon could not be seen: a refused try.
    if (m_shell->IsAvailable() && TryOnce()) {
        Added();
    } else if (!Refused()) {
        m_retry->StartOnce(kRetryDelayMs);
    }
}

bool CTrayIcon::SetIcon(const wxBitmapBundle& icon) {
    if (!icon.IsOk() || !m_added) {
        return false;
    }
    // Stored before the shell is asked, so even after a failed Modify the next one, from SetTip
    // for instance, carries the new image.
    m_record.icon = icon;
    return m_shell->Modify(m_record);
}

bool CTrayIcon::SetTip(const std::string* tip) {
    if (!m_added) {
        return false;
    }
    m_record.tip = tip ? CutTip(*tip) : std::string();
    return m_shell->Modify(m_record);
}

bool CTrayIcon::Remove() {
    if (m_retry) {
        // Stopped before the m_added check, because an adding still waiting on the timer has
        // m_added false and would otherwise go on.
        m_retry->Stop();
    }
    if (!m_added) {
        return true;
    }
    // Cleared whatever Delete returns, so a second Remove, such as the destructor's, does not ask
    // the shell again.
    m_added = false;
    return m_shell->Delete(m_record);
}

bool CTrayIcon::PopupMenu(wxMenu* menu) {
    return m_added && m_shell->PopupMenu(menu);
}
