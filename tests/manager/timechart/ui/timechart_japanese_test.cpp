// Under a Japanese locale the chart's texts come from its own catalog, which
// the view loads beside the program's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <wx/frame.h>
#include <wx/translation.h>

#include <iconv.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "manager/core/marvikprogram.h"
#include "manager/core/requests.h"
#include "manager/timechart/core/seams.h"
#include "manager/timechart/core/texts.h"
#include "manager/timechart/ui/timechartformview.h"
#include "shared/filefuncs.h"
#include "shared/gui/i18n.h"
#include "shared/gui/wxprompt.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

namespace {

// A Shift_JIS file's text in UTF-8 (empty when it is not Shift_JIS).
std::string FromShiftJis(const std::string& bytes) {
    iconv_t cd = iconv_open("UTF-8", "SHIFT_JIS");
    std::string out(bytes.size() * 3, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* to = out.data();
    size_t toLeft = out.size();
    const size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
    iconv_close(cd);
    if (done == size_t(-1)) {
        return {};
    }
    out.resize(out.size() - toLeft);
    return out;
}

struct NoDesktop : timechart::Launcher {
    bool Spawn(const std::vector<std::string>&) override { return true; }
    bool Open(const std::string& path) override {
        opened.push_back(path);
        return true;
    }
    std::vector<std::string> opened;
};

// A chart view of an empty document under a Japanese locale; English again
// afterwards.
class TimeChartJapaneseTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LC_ALL", "ja_JP.UTF-8", 1);
        InitProgramTranslations("Marvik");
        doc.SetDataFolder(dir.Path());
        doc.SetWorkFolder(dir / "work");
        frame = new wxFrame(nullptr, wxID_ANY, "ja");
        view = new CTimeChartFormView(frame, program);
    }
    void TearDown() override {
        frame->Destroy();
        guitest::Pump(50);
        wxTranslations::Set(nullptr);
        unsetenv("LC_ALL");
    }

    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder dir;
    CMarvikProgram program;
    CMarvikDocModel& doc = program.Model();
    wxFrame* frame = nullptr;
    CTimeChartFormView* view = nullptr;
};

TEST_F(TimeChartJapaneseTest, TextsFromTheChartsCatalog) {
    EXPECT_EQ(timechart::Text(timechart::IDS_PANEL_NAME), "パネル名");
    EXPECT_EQ(timechart::FormatText(timechart::IDS_CHART_COUNTS, {"12", "3"}),
              "パネル数 12 （3 選択中）");
    frame->Show();
    guitest::Pump(200);
    guitest::SaveScreenshot(frame, "tc-japanese");
    wxTranslations::Set(nullptr);
    EXPECT_EQ(timechart::Text(timechart::IDS_PANEL_NAME), "Panel Name");
}

// A Japanese run writes the exports' Japanese texts, and the page in the
// character set its declaration names.
TEST_F(TimeChartJapaneseTest, ExportsInJapanese) {
    NoDesktop desktop;
    view->SetLauncher(&desktop);
    const std::string folder = dir / "work/export";
    ASSERT_TRUE(view->ExportTimeChartHtml());
    const std::string page = testsupport::ReadFile(folder + "/timechart.htm");
    EXPECT_NE(page.find("<META HTTP-EQUIV='Content-Type' CONTENT='text/html;charset=x-sjis'> \r\n"),
              std::string::npos);
    const std::string text = FromShiftJis(page);
    ASSERT_FALSE(text.empty()) << "not Shift_JIS";
    for (const char* japanese : {"通常配信 配信計画データ　（", "<TD class='pnl'>パネル名</TD>",
                                 "<TD class='sch'>配信スケジュール名</TD>"}) {
        EXPECT_NE(text.find(japanese), std::string::npos) << japanese;
    }
    EXPECT_EQ(text.find("Schedule Distribution Plan"), std::string::npos);

    ASSERT_TRUE(view->ExportTimeChartXml());
    EXPECT_NE(testsupport::ReadFile(folder + "/timechart.xml")
                  .find("href=\"stylesheets/timechart_daily_layouted.xsl\""),
              std::string::npos);
    EXPECT_EQ(desktop.opened,
              (std::vector<std::string>{folder + "/timechart.htm", folder + "/timechart.xml"}));

    const std::string report = dir / "status.htm";
    ASSERT_TRUE(view->ExportStatusHtml(requests::ReportKind::Schedule, report));
    const std::string status = FromShiftJis(testsupport::ReadFile(report));
    for (const char* japanese :
         {"<H2>スケジュール配信状況</H2>", "ホスト名またはIPアドレス<BR>（ビューアID）",
          "フェーズ1<BR>配信情報"}) {
        EXPECT_NE(status.find(japanese), std::string::npos) << japanese;
    }

    view->SetLauncher(nullptr);
}

// The main window as far as the chart tells it a failure: the status line
// the frame would show.
struct StatusLine : timechart::MainWindow {
    int ViewMode() const override { return 1; }
    void UpdateButtonStates() override {}
    bool ShowDayInHourlyScale(const os::DateTime&) override { return false; }
    bool OnScaleDaily() override { return false; }
    bool ShowPreviousDay() override { return false; }
    bool ShowNextDay() override { return false; }
    void SetStatusPaneText(int, const std::string&) override {}
    void ShowFailure(const prompt::Request& failure) override {
        lines.push_back(FailureLine(failure).utf8_string());
    }
    std::vector<std::string> lines;
};

// Why an export or its opening failed reads in Japanese, the reason whole
// and the file named once.
TEST_F(TimeChartJapaneseTest, ExportFailuresSayWhyInJapanese) {
    StatusLine main;
    auto* chart = new CTimeChartFormView(frame, program, &main);
    const std::string folder = dir / "work/export";
    CreateFolderPath(folder + "/timechart.htm");  // a folder where the page goes
    EXPECT_FALSE(chart->ExportTimeChartHtml());
    ASSERT_EQ(main.lines.size(), 1u);
    const std::string cannot = "タイムチャートをエクスポートできません。 " + folder +
                               "/timechart.htm を置き換えられません: ";
    EXPECT_EQ(main.lines[0].rfind(cannot, 0), 0u) << main.lines[0];

    // The desktop has no program for the page.
    rmdir((folder + "/timechart.htm").c_str());
    testsupport::TempFolder bin;
    testsupport::WriteFile(bin / "xdg-open", "#!/bin/sh\nexit 3\n");
    chmod((bin / "xdg-open").c_str(), 0755);
    testsupport::ScopedVariable path("PATH", bin.Path().c_str());
    main.lines.clear();
    EXPECT_TRUE(chart->ExportTimeChartHtml());
    EXPECT_TRUE(guitest::PumpUntil([&] { return !main.lines.empty(); }, 10000));
    EXPECT_EQ(main.lines,
              std::vector<std::string>{"開くためのプログラムがインストールされていません: " +
                                       folder + "/timechart.htm"});
}

}  // namespace
