/*
 * Lets tests run wx windows without a user and judge what they show. Pump and PumpUntil run the
 * event loop from test code, and the waits for a window manager and its frames are built on them.
 * Screenshots are read from the screen, while the layout and text checks walk the tree of child
 * windows and return lists that are empty when there is nothing to report. A count of started
 * tests and a mark in the environment decide whether a test is repeated in a process of its own.
 */
#include "tests/support/guitest.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/renderer.h>
#include <wx/scrolwin.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "os/process.h"
#include "tests/support/testsupport.h"
#include "tests/support/xscreen.h"

namespace guitest {
namespace {

// Turns a failed wx assertion into a test failure in place of the toolkit's dialog, which nobody
// would answer. ADD_FAILURE is not fatal, so the code under test runs on after it.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE() << "wx assertion failed at " << file.utf8_string() << ":" << line << " in "
                  << func.utf8_string() << ": " << cond.utf8_string() << " " << msg.utf8_string();
}

}  // namespace

namespace {

// Includes the test running now, as the listener hears of a test before its body starts: 1 during
// the first.
int g_testsStarted = 0;

class StartCounter : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ++g_testsStarted; }
};

// Set in the process RunsAsTheFirstOfARun starts.
constexpr const char* kFirstOfARun = "LUMELLE_TEST_FIRST_OF_A_RUN";

}  // namespace

// The listener list takes ownership of the counter. This has to be called before the tests run;
// without it the count stays 0 and RunsAsTheFirstOfARun returns true every time.
void CountTestStarts() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new StartCounter);
}

// True tells the caller to run its body here. On false the test has already run in a child
// process, whose failure is recorded as this test's own, and the caller should just return.
bool RunsAsTheFirstOfARun() {
    const char* mark = std::getenv(kFirstOfARun);
    if (g_testsStarted <= 1 || (mark && *mark)) {
        return true;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // The child inherits the mark, so it takes the early return above and cannot start a child in
    // turn.
    testsupport::ScopedVariable first(kFirstOfARun, "1");
    os::SpawnOptions options;
    options.wait = true;
    int status = -1;
    // The link names the running binary whatever the current folder or argv[0] is. The filter is
    // the test's full name, so the child runs this test alone.
    const pid_t pid = os::SpawnProcess(
        {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + name},
        options, &status);
    // A child ended by a signal has no exit status, so WIFEXITED is asked before the status is
    // compared.
    EXPECT_TRUE(pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << name << " failed in a process of its own (its output is above), wait status " << status;
    return false;
}

void InstallHeadlessHandlers() {
    // SetActiveTarget hands back the previous target, which then belongs to the caller, hence the
    // delete. Messages go to stderr, as the usual target of a GUI program would show them in
    // dialogs.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(FailOnAssert);
}

void Pump(int ms) {
    wxStopWatch watch;
    // At least one round runs, even for 0 ms. Yield(true) keeps quiet when a yield is already in
    // progress, ProcessIdle gives idle handlers their turn, and the short sleep keeps the loop
    // from taking a whole processor.
    do {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxMilliSleep(10);
    } while (watch.Time() < ms);
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
    // Counts rounds of 50 ms, not the clock, so slow event handlers stretch the wait. With ms =
    // 120 the condition is asked at 0, 50 and 100, and a last time after the third round, at about
    // 150 ms. With 0 it is asked once and nothing is pumped.
    for (int waited = 0; waited < ms; waited += 50) {
        if (done()) {
            return true;
        }
        Pump(50);
    }
    return done();
}

std::string ScreenshotFolder() {
    // The result of mkdir is not looked at, as the folder usually exists already; if it cannot be
    // made, saving the picture fails and the caller gets an empty path.
    std::string folder = testsupport::BinaryDir() + "/../screenshots";
    ::mkdir(folder.c_str(), 0775);
    return folder;
}

std::string SaveScreenRect(int x, int y, int width, int height, const std::string& name) {
    // Read straight from the X server: a wx screen DC on GTK 3 keeps
    // returning what the first capture saw.
    std::vector<unsigned char> rgb;
    // Width and height are also passed by address, so the image below is made with the sizes the
    // call left in them.
    if (!GrabScreen(x, y, width, height, rgb, &width, &height)) {
        return "";
    }
    // A test program that starts no wx of its own (it starts the programs
    // with windows) has no image handlers yet.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    wxImage image(width, height);
    // wxImage holds three bytes a pixel, so a picture of 100 by 50 has room for 15,000 bytes; rgb
    // must not hold more than its size allows.
    std::copy(rgb.begin(), rgb.end(), image.GetData());
    std::string path = ScreenshotFolder() + "/" + name + ".png";
    if (!image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) {
        return "";
    }
    return path;
}

std::string SaveScreenshot(wxWindow* window, const std::string& name) {
    if (!window || !window->IsShownOnScreen()) {
        return "";
    }
    // A window that a window manager framed: the whole frame, as the toolkit
    // may not know its bars' heights.
    int frame[4] = {};
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    // Without a managed frame, as for a panel or when no window manager runs, the toolkit's own
    // rectangle is used.
    if (top && ManagedFrameRect(top->GetTitle().utf8_string(), frame)) {
        return SaveScreenRect(frame[0], frame[1], frame[2], frame[3], name);
    }
    const wxRect rect = window->GetScreenRect();
    return SaveScreenRect(rect.x, rect.y, rect.width, rect.height, name);
}

WindowManager::WindowManager() {
    // One that already runs is used as it is: no second is started, and no pid is stored for the
    // destructor to end.
    if (WindowManagerRunning()) {
        m_ok = true;
        return;
    }
    m_pid = os::SpawnProcess({"openbox", "--sm-disable"});
    // Running and answering are waited for in turn, each for up to 10 seconds: a window manager
    // can be there before it responds. A failed start skips both waits.
    m_ok = m_pid > 0 && PumpUntil([] { return WindowManagerRunning(); }, 10000) &&
           PumpUntil([] { return WindowManagerAnswers(); }, 10000);
}

WindowManager::~WindowManager() {
    if (m_pid <= 0) {
        return;
    }
    // Waited for by its process, not by the root window's check property:
    // openbox leaves that behind when it ends. A window manager that outlived
    // the test would hold ctest's output pipe open and hang the run.
    const pid_t pid = m_pid;
    // Signal 0 delivers nothing and only probes for the process. ESRCH is required, since a
    // refusal for lack of rights would mean that it still exists. A child that has ended but is
    // not yet reaped still counts as there.
    const auto gone = [pid] { return ::kill(pid, 0) != 0 && errno == ESRCH; };
    ::kill(pid, SIGTERM);
    // A paused one ends too.
    ::kill(pid, SIGCONT);
    // Five seconds for an orderly end, then SIGKILL, which cannot be caught or ignored. Events are
    // pumped meanwhile.
    if (!PumpUntil(gone, 5000)) {
        ::kill(pid, SIGKILL);
        PumpUntil(gone, 5000);
    }
}

// SIGSTOP cannot be caught: the process stays alive but handles nothing until Resume, so a test
// can see how a window fares meanwhile. False when there is no process of our own to stop.
bool WindowManager::Pause() {
    return m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0;
}

bool WindowManager::Resume() {
    return m_pid > 0 && ::kill(m_pid, SIGCONT) == 0;
}

// How far the centre of placed lies right of and below the owner's centre; negative means left or
// above. A 200x100 window at (110,100) over a 400x300 owner at (0,0) gives 210 - 200 = 10 and 150
// - 150 = 0. Halves are rounded down, so odd sizes can shift the result by a pixel.
wxSize OffCentre(const wxRect& placed, const wxRect& owner) {
    return wxSize(placed.x + placed.width / 2 - (owner.x + owner.width / 2),
                  placed.y + placed.height / 2 - (owner.y + owner.height / 2));
}

bool WaitFramed(wxTopLevelWindow* window, int ms) {
    // The window manager frames the window, then sizes it again once the
    // toolkit has heard of the frame and asked for the size that keeps its
    // client area; on a busy machine either step may come late. Done when the
    // frame on the screen and the toolkit's outer size agree and both have
    // stayed so over a few rounds of events.
    const std::string caption = window->GetTitle().utf8_string();
    // Starts empty, so the first look at a frame never counts as steady. Three agreeing looks must
    // follow it, which takes about 150 ms at the least.
    wxRect last;
    int steady = 0;
    return PumpUntil(
        [&] {
            int frame[4] = {};
            if (!ManagedFrameRect(caption, frame)) {
                // A frame that disappears again starts the count anew. It is looked up by the
                // caption read above, so the title must not change during the wait.
                steady = 0;
                return false;
            }
            const wxRect shown(frame[0], frame[1], frame[2], frame[3]);
            // Any move, or any difference between the frame's size and the toolkit's, sets the
            // count back to 0.
            steady = shown == last && shown.GetSize() == window->GetSize() ? steady + 1 : 0;
            last = shown;
            return steady >= 3;
        },
        ms);
}

namespace {

std::string Describe(wxWindow* w) {
    std::string text = wxString(w->GetClassInfo()->GetClassName()).utf8_string();
    const wxString label = w->GetLabel();
    if (!label.empty()) {
        text += " \"" + label.utf8_string() + "\"";
    }
    return text;
}

std::string RectText(const wxRect& r) {
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
           "x" + std::to_string(r.height) + ")";
}

// Controls that show a text and are cut when smaller than it.
bool NeedsItsBestSize(wxWindow* w) {
    return dynamic_cast<wxButton*>(w) || dynamic_cast<wxToggleButton*>(w) ||
           dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxCheckBox*>(w) ||
           dynamic_cast<wxRadioButton*>(w) || dynamic_cast<wxChoice*>(w) ||
           dynamic_cast<wxComboBox*>(w) || dynamic_cast<wxSpinCtrl*>(w);
}

// Windows whose shown children are laid out by our code (not a control's
// own parts, not a scrolled area whose children may lie out of sight).
bool IsContainer(wxWindow* w) {
    // Ruled out first, because a scrolled panel is no wxControl and would pass the test below.
    if (dynamic_cast<wxScrollHelperBase*>(w) || dynamic_cast<wxListCtrl*>(w) ||
        dynamic_cast<wxTreeCtrl*>(w)) {
        return false;
    }
    // A plain panel is no wxControl and so counts. The controls named here are the exceptions that
    // hold windows or pages of the program's own.
    return !dynamic_cast<wxControl*>(w) || dynamic_cast<wxStaticBox*>(w) ||
           dynamic_cast<wxBookCtrlBase*>(w) || dynamic_cast<wxToolBar*>(w) ||
           dynamic_cast<wxStatusBar*>(w);
}

// In screen coordinates, so that rectangles taken from different parents can be compared.
wxRect ClientOnScreen(wxWindow* w) {
    return wxRect(w->ClientToScreen(wxPoint(0, 0)), w->GetClientSize());
}

// `inside`: where the children must lie (the client area, or for a frame's
// own children the area with its bars).
void CheckChildren(wxWindow* parent, const wxRect& area, const wxRect& inside,
                   std::vector<std::string>& problems) {
    for (wxWindow* child : parent->GetChildren()) {
        // A window's list of children can also hold the dialogs it owns; these are not laid out
        // inside it.
        if (!child->IsShown() || child->IsTopLevel()) {
            continue;
        }
        // Placed by its parent: a labelled box tells the toolkit's screen
        // position of its inside, not of itself. A frame's bars lie outside
        // its client area, where the toolkit puts them.
        const bool bar = dynamic_cast<wxStatusBar*>(child) || dynamic_cast<wxToolBar*>(child);
        const wxRect r =
            bar ? child->GetScreenRect()
                : wxRect(parent->ClientToScreen(child->GetPosition()), child->GetSize());
        const std::string name = Describe(child);
        // Reported once and left: the other checks, and its own children, would only repeat the
        // same problem.
        if (r.width <= 0 || r.height <= 0) {
            problems.push_back(name + " has no size " + RectText(r));
            continue;
        }
        // A control must show whole; a drawn area (a custom window, a panel)
        // may run on under its parent's edge, its children are looked at.
        const bool control = dynamic_cast<wxControl*>(child) != nullptr;
        // For a drawn area the top left corner is enough: a panel of 300x200 at (10,10) passes in
        // an area of 200x200, a button of that size and place does not.
        const auto holds = [&](const wxRect& outer) {
            return control ? outer.Contains(r) : outer.Contains(r.GetTopLeft());
        };
        // The area stays that of the whole window through the recursion, while inside narrows to
        // each parent. A child outside both is reported once, against the window; a child of the
        // window itself has the same rectangle for both.
        if (!holds(area)) {
            problems.push_back(name + " " + RectText(r) + " is not inside the client area " +
                               RectText(area));
        } else if (!holds(inside)) {
            problems.push_back(name + " " + RectText(r) + " is not inside its parent " +
                               RectText(inside));
        }
        if (NeedsItsBestSize(child)) {
            const wxSize best = child->GetBestSize();
            // One pixel is forgiven: with a best width of 80, a width of 79 passes and 78 is
            // reported.
            if (r.width + 1 < best.x || r.height + 1 < best.y) {
                problems.push_back(name + " " + RectText(r) + " is smaller than it needs (" +
                                   std::to_string(best.x) + "x" + std::to_string(best.y) + ")");
            }
        }
        if (IsContainer(child)) {
            CheckChildren(child, area, ClientOnScreen(child), problems);
        }
    }
}

void AddText(std::vector<std::string>& texts, const wxString& text) {
    if (!text.empty()) {
        texts.push_back(text.utf8_string());
    }
}

void AddTreeItems(wxTreeCtrl* tree, const wxTreeItemId& item, std::vector<std::string>& texts) {
    if (!item.IsOk()) {
        return;
    }
    // A hidden root shows no text of its own, yet its children are still visited below.
    if (item != tree->GetRootItem() || !tree->HasFlag(wxTR_HIDE_ROOT)) {
        AddText(texts, tree->GetItemText(item));
    }
    // Children of a collapsed item are out of sight and left out. The root is exempt, since a
    // hidden one has no expanded state a user could see.
    if (item != tree->GetRootItem() && !tree->IsExpanded(item)) {
        return;
    }
    // The cookie keeps the place among the children; it is local, so the recursive calls do not
    // disturb each other's iteration.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
         child = tree->GetNextChild(item, cookie)) {
        AddTreeItems(tree, child, texts);
    }
}

// Gathers what a user can read, window by window from the outside in: hidden children and separate
// top-level windows are left out. Of a menu bar only the menus' titles are taken, not their
// entries.
void CollectTexts(wxWindow* w, std::vector<std::string>& texts) {
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(w)) {
        AddText(texts, top->GetTitle());
    }
    if (auto* frame = dynamic_cast<wxFrame*>(w); frame && frame->GetMenuBar()) {
        wxMenuBar* bar = frame->GetMenuBar();
        for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
            AddText(texts, wxStripMenuCodes(bar->GetMenuLabel(i)));
        }
    }
    // The particular kinds come before the general control at the end of the chain, because they
    // are controls too and would give only a label there, not their pages, rows or values.
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(w)) {
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            AddText(texts, book->GetPageText(i));
        }
    } else if (auto* list = dynamic_cast<wxListCtrl*>(w); list && list->InReportView()) {
        for (int i = 0; i < list->GetColumnCount(); ++i) {
            wxListItem column;
            column.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(i, column);
            AddText(texts, column.GetText());
        }
        for (long row = 0; row < list->GetItemCount(); ++row) {
            for (int i = 0; i < list->GetColumnCount(); ++i) {
                AddText(texts, list->GetItemText(row, i));
            }
        }
    } else if (auto* tree = dynamic_cast<wxTreeCtrl*>(w)) {
        AddTreeItems(tree, tree->GetRootItem(), texts);
    } else if (auto* bar = dynamic_cast<wxToolBar*>(w)) {
        for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
            AddText(texts, bar->GetToolByPos(int(i))->GetLabel());
        }
    } else if (auto* status = dynamic_cast<wxStatusBar*>(w)) {
        for (int i = 0; i < status->GetFieldsCount(); ++i) {
            AddText(texts, status->GetStatusText(i));
        }
    } else if (auto* text = dynamic_cast<wxTextCtrl*>(w)) {
        AddText(texts, text->GetValue());
    } else if (auto* choice = dynamic_cast<wxChoice*>(w)) {
        AddText(texts, choice->GetStringSelection());
    } else if (auto* combo = dynamic_cast<wxComboBox*>(w)) {
        AddText(texts, combo->GetValue());
    } else if (auto* radios = dynamic_cast<wxRadioBox*>(w)) {
        AddText(texts, radios->GetLabel());
        for (unsigned i = 0; i < radios->GetCount(); ++i) {
            AddText(texts, wxStripMenuCodes(radios->GetString(i)));
        }
    } else if (dynamic_cast<wxControl*>(w) && !w->IsTopLevel()) {
        // GetLabelText drops the mnemonic marks, so an ampersand does not split a word.
        AddText(texts, static_cast<wxControl*>(w)->GetLabelText());
    }
    for (wxWindow* child : w->GetChildren()) {
        if (child->IsShown() && !child->IsTopLevel()) {
            CollectTexts(child, texts);
        }
    }
}

}  // namespace

std::vector<std::string> LayoutProblems(wxWindow* window) {
    std::vector<std::string> problems;
    wxRect area = ClientOnScreen(window);
    if (auto* frame = dynamic_cast<wxFrame*>(window)) {
        // The toolkit leaves the bars out of a frame's client area, so they are added back: a
        // client area of 400x200 at (0,30) and a status bar of 400x20 at (0,230) give 400x220 at
        // (0,30). Either pointer may be null.
        for (wxWindow* bar : {static_cast<wxWindow*>(frame->GetToolBar()),
                              static_cast<wxWindow*>(frame->GetStatusBar())}) {
            if (bar && bar->IsShown()) {
                area.Union(bar->GetScreenRect());
            }
        }
    }
    CheckChildren(window, area, area, problems);
    return problems;
}

std::vector<std::string> CutColumnHeaders(wxListCtrl* list) {
    std::vector<std::string> cut;
    // The header's margin is counted on both sides: with a margin of 6, a title 50 wide needs 62,
    // and a column of 61 is reported.
    const int margins = 2 * wxRendererNative::Get().GetHeaderButtonMargin(list);
    for (int c = 0; c < list->GetColumnCount(); ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(c, column);
        const int needed = list->GetTextExtent(column.GetText()).x + margins;
        if (list->GetColumnWidth(c) < needed) {
            cut.push_back("column " + std::to_string(c) + " \"" + column.GetText().utf8_string() +
                          "\" is " + std::to_string(list->GetColumnWidth(c)) + " wide, needs " +
                          std::to_string(needed));
        }
    }
    return cut;
}

std::string CutStatusField(wxStatusBar* bar, int field) {
    const wxString text = bar->GetStatusText(field);
    wxRect rect;
    // An empty field cannot be cut, and one without a rectangle cannot be measured; both count as
    // no problem.
    if (text.empty() || !bar->GetFieldRect(field, rect)) {
        return "";
    }
    // The bar marks a field whose text it shortened or clipped when it
    // painted it.
    const int needed = bar->GetTextExtent(text).x + 2 * bar->GetBorderX();
    // Both signs are needed: the mark is only as fresh as the last painting, while the measured
    // width also tells of a text set since then.
    if (!bar->GetField(field).IsEllipsized() && rect.width >= needed) {
        return "";
    }
    return "field " + std::to_string(field) + " \"" + text.utf8_string() + "\" is " +
           std::to_string(rect.width) + " wide, needs " + std::to_string(needed) +
           (bar->GetField(field).IsEllipsized() ? ", shown shortened" : "");
}

std::string CutCaption(wxTopLevelWindow* window) {
    const std::string caption = window->GetTitle().utf8_string();
    int extents[4] = {};
    int whole[4] = {};
    // A missing frame gives a message, not an empty string, so a test cannot pass just because no
    // window manager framed the window.
    if (!ManagedFrameExtents(caption, extents) || !ManagedFrameRect(caption, whole)) {
        return "no window manager's frame around \"" + caption + "\"";
    }
    // Title bars draw the caption in the desktop's font, commonly bold.
    const wxFont font = window->GetFont().Bold();
    int text = 0;
    window->GetTextExtent(window->GetTitle(), &text, nullptr, nullptr, nullptr, &font);
    // Room beside the text is reckoned from the frame itself, as four times extents[2]: with a
    // caption 100 wide and 20 there, 180 are needed and a frame of 179 is reported.
    const int needed = text + 4 * extents[2];
    if (whole[2] >= needed) {
        return "";
    }
    return "\"" + caption + "\" in a frame " + std::to_string(whole[2]) + " wide, needs " +
           std::to_string(needed);
}

std::vector<std::string> VisibleTexts(wxWindow* window) {
    std::vector<std::string> texts;
    CollectTexts(window, texts);
    return texts;
}

// Returns each text, whole, that holds at least one word of ASCII letters which is neither allowed
// nor part of a key mark, path or file name. With "Open" allowed, "Open a.so" passes; without it,
// the whole text is returned.
std::vector<std::string> EnglishTexts(const std::vector<std::string>& texts,
                                      const std::set<std::string>& allowed) {
    const auto isLetter = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are parts of UTF-8 characters, such as Japanese ones, and must not
        // count as letters in whatever locale is set.
        return u < 0x80 && std::isalpha(u);
    };
    std::vector<std::string> english;
    for (const std::string& text : texts) {
        bool found = false;
        size_t i = 0;
        while (i < text.size() && !found) {
            if (!isLetter(text[i])) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < text.size() && isLetter(text[end])) {
                ++end;
            }
            const std::string word = text.substr(i, end - i);
            // A key mark "(L)", a path or date "a/b" and a file name "a.so"
            // are no words.
            const bool mark = word.size() == 1 && i > 0 && text[i - 1] == '(' &&
                              end < text.size() && text[end] == ')';
            // The token reaches from blank to blank around the word. The character at i is a
            // letter, so the blank found lies before it.
            size_t from = text.find_last_of(" \t", i);
            from = from == std::string::npos ? 0 : from + 1;
            const size_t to = text.find_first_of(" \t", end);
            const std::string token =
                text.substr(from, to == std::string::npos ? std::string::npos : to - from);
            const size_t dot = token.find('.');
            // The dot must have a letter right after it: "notes.txt" is a file name, but the full
            // stop in "Done." leaves a word that is reported. Only the token's first dot is looked
            // at.
            const bool path =
                token.find('/') != std::string::npos ||
                (dot != std::string::npos && dot + 1 < token.size() && isLetter(token[dot + 1]));
            // Allowed words are matched whole and by case, so "OK" does not cover "Ok".
            found = !mark && !path && !allowed.count(word);
            // Goes on behind this word, so the other words of the same token are judged in their
            // turn.
            i = end;
        }
        if (found) {
            english.push_back(text);
        }
    }
    return english;
}

}  // namespace guitest
