// CTrayIcon: one icon with a tip in the notification area for a program that
// runs without a visible window, and the icon's clicks handed to its owner.
// The reservation scheduler and the input watcher each keep one in their
// hidden main frame.
//
//   CTrayIcon m_tray;                      // a member of the frame
//   m_tray.SetLog(...);                    // optional: where its lines go
//   if (CTrayIcon::IsAvailable() &&
//       !m_tray.Create([this](unsigned id, unsigned mouse) { OnTrayNotify(id, mouse); },
//                      icon, 128, nullptr)) { ... creation failed ... }
//   m_tray.SetTip(title);
//   ... in OnTrayNotify on CTrayIcon::kRightButtonUp: m_tray.PopupMenu(&menu) ...
//   m_tray.Remove();                       // or let the destructor do it
//
// Clicks arrive as the owner's notify call with the icon ID and the mouse
// message the shell reported (kLeftButtonUp, kRightButtonUp); on GTK a left
// click is the icon's "activate" and a right click its menu request.
//
// Without a notification area (a bare X server, a desktop without a tray;
// IsAvailable() false) the icon cannot be seen, but Create still succeeds, so
// callers that must run without an icon ask IsAvailable() first.
//
// Adding is retried: when the shell refuses the icon it is asked to modify
// an icon that may already be there (a restarted shell), else it is asked
// again every 3 s, up to 120 times: on the calling thread (Create), or on a
// timer of the icon's own while the caller goes on (CreateWithoutWaiting).
// Lines about refusals go to the log set with SetLog (none by default). Use
// on the UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/bmpbndl.h>

class wxMenu;
class wxTaskBarIcon;
class wxTimer;

class CTrayIcon {
public:
    static constexpr unsigned kLeftButtonUp = 0x202;   // WM_LBUTTONUP
    static constexpr unsigned kRightButtonUp = 0x205;  // WM_RBUTTONUP

    using Notify = std::function<void(unsigned iconId, unsigned mouseMessage)>;
    // error: an error line (else a trace line); the text is the English line.
    using Log = std::function<void(bool error, const std::string& line)>;

    // What the icon asks of the desktop shell; the default one works through
    // wxTaskBarIcon. Tests give their own.
    class Shell {
    public:
        struct Record {
            unsigned iconId = 0;
            wxBitmapBundle icon;
            std::string tip;
            Notify notify;
        };
        virtual ~Shell() = default;
        virtual bool Add(const Record& record) = 0;
        virtual bool Modify(const Record& record) = 0;
        virtual bool Delete(const Record& record) = 0;
        virtual bool PopupMenu(wxMenu* menu) = 0;
        virtual int LastError() { return 0; }
        virtual void Sleep(int ms);
        // Whether a notification area is there to show the icon.
        virtual bool IsAvailable();
    };
    class DesktopShell;

    CTrayIcon();
    explicit CTrayIcon(std::unique_ptr<Shell> shell);
    ~CTrayIcon();  // removes the icon when it is there
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // False when no notification area is there to show an icon.
    static bool IsAvailable();

    void SetLog(Log log) { m_log = std::move(log); }

    // Adds the icon; an icon that is not usable ("Cannot load tray icon
    // data.") or an icon already added fails. tip: null for none.
    bool Create(Notify notify, const wxBitmapBundle& icon, unsigned iconId, const std::string* tip);
    bool Add(Notify notify, const wxBitmapBundle& icon, unsigned iconId, const std::string* tip);
    // As Create, but only the first try happens now; the others come on the
    // icon's timer, and a try while no notification area is there counts as
    // refused, so an owner that must keep serving never waits for the
    // desktop. True when the adding began (IsAdded tells when it is done).
    bool CreateWithoutWaiting(Notify notify, const wxBitmapBundle& icon, unsigned iconId,
                              const std::string* tip);
    // Changes the image of an added icon.
    bool SetIcon(const wxBitmapBundle& icon);
    // The tip's first 63 bytes (cut at a character boundary); null: none.
    bool SetTip(const std::string* tip);
    // Removes the icon, or ends the tries of an adding without waiting.
    // True when there was no icon.
    bool Remove();
    bool IsAdded() const { return m_added; }
    // The refused tries of the last adding.
    int Tries() const { return m_tries; }
    // The tip as the shell was given it.
    const std::string& Tip() const { return m_record.tip; }
    // Shows a menu at the icon (the owner's reaction to a right click).
    bool PopupMenu(wxMenu* menu);

    static constexpr int kAddTries = 120;
    static constexpr int kRetryDelayMs = 3000;
    static constexpr size_t kTipMax = 63;

private:
    void Error(const std::string& line) const;
    void Trace(const std::string& line) const;
    bool Prepare(Notify notify, const wxBitmapBundle& icon, unsigned iconId,
                 const std::string* tip);
    bool TryOnce();
    void Added();
    bool Refused();
    void TryOnTimer();

    std::unique_ptr<Shell> m_shell;
    Shell::Record m_record;
    bool m_added = false;
    int m_tries = 0;
    int m_error = 0;
    std::unique_ptr<wxTimer> m_retry;  // the tries of an adding without waiting
    Log m_log;
};

// The desktop's notification area through the toolkit's tray icon: the
// shell a CTrayIcon uses unless it is given another. Its menus open through
// os::PopupMenu, so a close from another program waits while one is up.
// Tests give a stand-in for the toolkit's icon.
class CTrayIcon::DesktopShell : public CTrayIcon::Shell {
public:
    // icon: null for the toolkit's own.
    explicit DesktopShell(std::unique_ptr<wxTaskBarIcon> icon = nullptr);
    ~DesktopShell() override;

    bool Add(const Record& record) override;
    bool Modify(const Record& record) override;
    bool Delete(const Record& record) override;
    bool PopupMenu(wxMenu* menu) override;

private:
    bool Show(const Record& record);
    void Forward(unsigned mouseMessage);

    std::unique_ptr<wxTaskBarIcon> m_icon;
    unsigned m_iconId = 0;
    Notify m_notify;
};
