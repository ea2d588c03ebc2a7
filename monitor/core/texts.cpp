#include "monitor/core/texts.h"

#include <atomic>
#include <vector>

#include "qvxcom/qvxcom.h"
#include "shared/prompt.h"

namespace monitor {

namespace {

// Read by the watch thread as well.
std::atomic<Translator> g_translator{nullptr};

// What the communication DLL writes as a failure of the calls the monitor
// makes (echo, the three fetches, power control) and as a power command's
// result, in English: each form is a key of the catalog, its "%s" the parts
// it fills in. A form that wraps another comes before it. Reboot and power
// off store a request by FTP, so their failures are the FTP client's.
constexpr const char* kForms[] = {
    // echo
    "%s No ICMP socket could be opened, so a TCP connect was tried.",
    "The host %s cannot be resolved (%s).",
    "ICMP echo to %s could not be sent: %s",
    "The viewer PC %s did not answer the ICMP echo within %s s (%s tries).",
    "The viewer PC %s did not accept a connection on port %s (%s tries): %s.",
    "no answer within %s s",
    // fetches
    "No local file was given for the fetch from %s.",
    "Fetching %s from %s failed: %s cannot be written (%s).",
    "Fetching %s from %s failed: the file is larger than %s bytes and was not kept.",
    "Fetching %s from %s failed: %s cannot be written.",
    "Fetching %s from %s failed: %s cannot be replaced (%s).",
    "Fetching %s from %s failed: %s",
    // power control
    "The power-on packet was sent.",
    "The reboot request was stored on the viewer PC.",
    "The power-off request was stored on the viewer PC.",
    "The MAC address \"%s\" is not 12 hexadecimal digits; no power-on packet was sent.",
    "The power-on target \"%s\" of QVXCom.ini is not a host name or an IP address.",
    "The power-on target %s cannot be resolved (%s).",
    "The power-on packet to %s could not be sent: %s",
    "Unknown power control %s.",
    "Storing %s on %s failed: %s",
    // any FTP call
    "The host \"%s\" is not a host name or an IP address.",
    "The FTP port %s of %s is not a port number.",
};

// A form cut at its "%s": the literal pieces around the parts, one more
// than the parts.
struct Form {
    const char* text;
    std::vector<std::string> pieces;
};

// The forms, cut once: every text the monitor shows from the DLL is
// matched against each of them.
const std::vector<Form>& Forms() {
    static const std::vector<Form> forms = [] {
        std::vector<Form> cut;
        for (const char* text : kForms) {
            Form form{text, {}};
            const std::string whole = text;
            for (size_t from = 0;;) {
                const size_t at = whole.find("%s", from);
                form.pieces.push_back(whole.substr(from, at == std::string::npos ? at : at - from));
                if (at == std::string::npos) {
                    break;
                }
                from = at + 2;
            }
            cut.push_back(std::move(form));
        }
        return cut;
    }();
    return forms;
}

// The parts of text that fill the "%s" of form, or false when text is not of
// that form. Each part ends at the first place where the rest of the form
// follows, the last one at the form's own end.
bool MatchForm(const Form& form, const std::string& text, std::vector<std::string>& parts) {
    const std::vector<std::string>& pieces = form.pieces;
    parts.clear();
    if (pieces.size() == 1) {
        return text == pieces.front();  // a form without parts is the whole text
    }
    const std::string& head = pieces.front();
    const std::string& tail = pieces.back();
    if (text.size() < head.size() + tail.size() || text.compare(0, head.size(), head) != 0 ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    size_t at = head.size();
    const size_t end = text.size() - tail.size();
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        const size_t next = text.find(pieces[i], at);
        if (next == std::string::npos || next > end) {
            return false;
        }
        parts.push_back(text.substr(at, next - at));
        at = next + pieces[i].size();
    }
    if (at > end) {
        return false;
    }
    parts.push_back(text.substr(at, end - at));
    return true;
}

// The DLL puts a form inside another at most three deep (a TCP echo's
// failure, its reason, the seconds in it). Parts below that stay as they
// are, so a text crafted as forms inside forms costs no more than one pass
// over it per level.
constexpr int kMaxNesting = 4;

std::string Translate(const std::string& english, int depth) {
    for (const char* reason : qvxcom::kTransferReasons) {
        if (english == reason) {
            return Text(0, reason);
        }
    }
    std::vector<std::string> parts;
    for (const Form& form : Forms()) {
        if (MatchForm(form, english, parts)) {
            if (depth + 1 < kMaxNesting) {
                for (std::string& part : parts) {
                    part = Translate(part, depth + 1);
                }
            }
            return prompt::FormatText(Text(0, form.text), parts);
        }
    }
    return english;
}

}  // namespace

std::string Text(int, const char* english) {
    const Translator translator = g_translator.load();
    return translator && *english ? translator(english) : std::string(english);
}

void SetTranslator(Translator translator) {
    g_translator = translator;
}

std::string CommunicationText(const char* text) {
    return Translate(text ? text : "", 0);
}

}  // namespace monitor
