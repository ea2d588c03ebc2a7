#include "feededitor/ui/simplebrowser.h"

#include <wx/sizer.h>
#include <wx/webview.h>

#include "feedshared/feedtext.h"

SimpleBrowser::SimpleBrowser(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size)
    : wxPanel(parent, id, pos, size, wxBORDER_SUNKEN) {
    m_web = wxWebView::New(this, wxID_ANY);
    m_web->EnableContextMenu(false);
    m_web->EnableAccessToDevTools(false);
    m_web->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& event) {
        // The first load may be the blank page the browser starts with.
        if (!event.GetURL().StartsWith("about:")) {
            m_loaded = true;
        }
    });
    m_web->Bind(wxEVT_WEBVIEW_NAVIGATING, [this](wxWebViewEvent& event) {
        const std::string url = event.GetURL().utf8_string();
        if (url.rfind("about:", 0) != 0 && url != m_baseUrl) {
            event.Veto();
        }
    });
    m_web->Bind(wxEVT_WEBVIEW_NEWWINDOW, [](wxWebViewEvent& event) { event.Veto(); });
    // A page set before the pane is on the screen is never painted by the
    // browser: it is set again once the pane shows.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        if (m_unpainted && IsShownOnScreen()) {
            m_unpainted = false;
            m_loaded = false;
            m_web->SetPage(wxString::FromUTF8(m_html), wxString::FromUTF8(m_baseUrl));
        }
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_web, 1, wxEXPAND);
    SetSizer(sizer);
}

void SimpleBrowser::WriteHtml(const std::string& html, const std::string& baseFolder) {
    m_html = html;
    m_loaded = false;
    m_baseUrl = baseFolder.empty()
                    ? std::string("about:blank")
                    : feed::FileUrl(baseFolder + (baseFolder.back() == '/' ? "" : "/"));
    m_unpainted = !IsShownOnScreen();
    m_web->SetPage(wxString::FromUTF8(html), wxString::FromUTF8(m_baseUrl));
}

void SimpleBrowser::ClearDocument() {
    WriteHtml("<html><body></body></html>");
}
