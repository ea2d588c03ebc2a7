/*
 * Builds the text of an empty host page, including the script that rotates feed items through its
 * slots, and a random nonce to go with it. The body starts empty, so after load the script polls
 * every 100 ms until an element with id "location" appears, then reads its settings once. Each
 * switch reads the title and description inputs again, so a replaced data block shows at the next
 * switch, while changed settings do not. The next switch is scheduled in a finally block, so a
 * missing input leaves the slots' texts as they are and the rotation goes on.
 */
#include "feedviewer/core/pagetemplate.h"

#include <random>

namespace newsglass {

namespace {

// The script in plain DOM code: lookups by id, input values, inner HTML,
// attributes.
constexpr const char* kScript = R"js(
(function () {
  'use strict';
  // Transition effects 1 to 15: each slot table's hidden state, from which
  // the next page is revealed, and its shown state.
  function fx(property, hidden, shown) {
    var h = {}, s = {};
    h[property] = hidden;
    s[property] = shown;
    return {hidden: h, shown: s};
  }
  var inset0 = 'inset(0% 0% 0% 0%)';
  var effects = [null,
    fx('clipPath', 'inset(0% 50% 0% 50%)', inset0),                      // barn
    fx('transform', 'scaleY(0)', 'scaleY(1)'),                           // checkerboard
    fx('opacity', '0', '1'),                                             // fade
    fx('clipPath', 'inset(0% 100% 100% 0%)', inset0),                    // inset
    fx('clipPath', 'circle(0% at 50% 50%)', 'circle(75% at 50% 50%)'),  // iris
    fx('filter', 'blur(8px) opacity(0)', 'blur(0px) opacity(1)'),        // pixelate
    fx('transform', 'rotate(-90deg) scale(0)', 'rotate(0deg) scale(1)'), // radial wipe
    fx('transform', 'scaleX(0)', 'scaleX(1)'),                           // random bars
    fx('transform', 'translateX(-100%)', 'translateX(0%)'),              // slide
    fx('transform', 'rotate(360deg) scale(0)', 'rotate(0deg) scale(1)'), // spiral
    fx('transform', 'translateX(100%)', 'translateX(0%)'),               // stretch
    fx('clipPath', 'polygon(0% 0%, 0% 0%, 0% 0%)',
       'polygon(0% 0%, 200% 0%, 0% 200%)'),                              // strips
    fx('transform', 'rotate(180deg) scale(0.5)', 'rotate(0deg) scale(1)'), // wheel
    fx('clipPath', 'inset(0% 100% 0% 0%)', inset0),                      // wipe
    fx('clipPath', 'inset(100% 0% 0% 0%)', inset0)                       // zigzag
  ];

  var selected = 0;
  var duration = 0;     // seconds of each half of a switch's time
  var slots = 1;
  var switchTime = 1000;
  var position = 0;
  var texts = [];
  var copies = [];      // the old page under a running reveal
  var reveal = 0;       // the reveal whose end drops the copies, 0 when none

  function el(id) { return document.getElementById(id); }
  function number(id, fallback) {
    var e = el(id);
    var v = e ? parseFloat(e.value) : NaN;
    return isNaN(v) ? fallback : v;
  }
  function send(message) {
    try { window.webkit.messageHandlers.newsglass.postMessage(message); } catch (e) {}
  }

  // Sets the slots' state, over `seconds` or at once.
  function setState(state, seconds) {
    for (var k = 1; k <= slots; ++k) {
      var t = el('table' + k);
      if (!t) { continue; }
      t.style.transition = seconds > 0 ? 'all ' + seconds + 's ease-in-out' : 'none';
      for (var p in state) { t.style[p] = state[p]; }
      if (seconds <= 0) { void t.offsetWidth; }  // in place before the next state
    }
  }

  function dropCopies() {
    for (var i = 0; i < copies.length; ++i) {
      if (copies[i].parentNode) { copies[i].parentNode.removeChild(copies[i]); }
    }
    copies = [];
  }

  // Copies of the slots as they show now, laid where they are beneath them:
  // the next page is revealed over the old one, never over the background.
  function copySlots() {
    dropCopies();
    for (var k = 1; k <= slots; ++k) {
      var t = el('table' + k);
      if (!t) { continue; }
      var r = t.getBoundingClientRect();
      var c = t.cloneNode(true);
      c.removeAttribute('id');
      var named = c.querySelectorAll('[id]');
      for (var i = 0; i < named.length; ++i) { named[i].removeAttribute('id'); }
      c.className = (c.className ? c.className + ' ' : '') + 'newsglass_old';
      var s = c.style;
      s.transition = 'none';
      s.transform = 'none';
      s.clipPath = 'none';
      s.filter = 'none';
      s.opacity = '1';
      s.position = 'absolute';
      s.margin = '0';
      s.left = (r.left + window.pageXOffset) + 'px';
      s.top = (r.top + window.pageYOffset) + 'px';
      s.width = r.width + 'px';
      s.height = r.height + 'px';
      s.zIndex = '0';
      s.pointerEvents = 'none';
      document.body.appendChild(c);
      copies.push(c);
      if (!t.style.position) { t.style.position = 'relative'; }
      t.style.zIndex = '1';
    }
  }

  // Every text input of the data block, or an exception when one is missing
  // (the slots then stay as they are).
  function readTexts() {
    var count = parseInt(el('total_count').value, 10);
    var list = [];
    for (var i = 1; i <= count; ++i) {
      list.push(el('title_' + i).value, el('description_' + i).value);
    }
    texts = list;
  }

  function fillSlots() {
    if (texts.length === 0) { return; }
    for (var k = 1; k <= slots; ++k) {
      if (position >= texts.length) { position = 0; }
      var title = el('title_content_' + k);
      var description = el('description_content_' + k);
      if (title) { title.innerHTML = texts[position]; }
      if (description) {
        var d = texts[position + 1].split('<doublequote>').join('"');
        description.innerHTML = d === '' ? ' ' : d;
      }
      position += 2;
      if (position >= texts.length) { position = 0; }
    }
    var anchors = document.getElementsByTagName('a');
    for (var a = 0; a < anchors.length; ++a) { anchors[a].setAttribute('href', '#'); }
  }

  function callTrans() {
    try {
      if (selected) {
        // The next page, hidden at once, is revealed over a copy of the
        // old one in both halves of the switch's time.
        copySlots();
        try {
          readTexts();
          fillSlots();
        } finally {
          setState(effects[selected].hidden, 0);
          setState(effects[selected].shown, 2 * duration);
        }
        var token = reveal = (reveal % 1000000) + 1;
        setTimeout(function () { if (reveal === token) { dropCopies(); } },
                   2 * duration * 1000 + 250);
      } else {
        readTexts();
        fillSlots();
      }
    } catch (e) {
    } finally {
      setTimeout(callTrans, switchTime + (selected ? duration * 1000 : 0));
    }
  }

  function LoadData() {
    if (!el('location')) { setTimeout(LoadData, 100); return; }
    selected = Math.floor(number('selected_animation', 0));
    if (!(selected >= 1 && selected < effects.length)) { selected = 0; }
    duration = Math.max(0, number('duration', 0) / 2);
    slots = Math.max(1, Math.floor(number('animationcount', 1)));
    switchTime = Math.max(1000, number('timeinterval', 1000));
    position = 2 * slots;
    setTimeout(callTrans, switchTime);
  }

  document.addEventListener('keydown', function (e) {
    if (e.key === 'Escape' || e.keyCode === 27) { e.preventDefault(); send('escape'); }
  }, true);
  document.addEventListener('mousedown', function (e) {
    if (e.button !== 2) { return; }
    e.preventDefault();
    if (e.detail >= 2 && (e.buttons & 1)) { send('close'); }
  }, true);
  document.addEventListener('contextmenu', function (e) { e.preventDefault(); }, true);
  window.addEventListener('load', LoadData);
})();
)js";

}  // namespace

// Rotation starts at text 2 * slots, since texts come in pairs and the first page is expected to
// be filled already. With 3 slots and 4 items (8 texts), the first switch starts at 6: slot 1
// takes texts 6 and 7, the position wraps to 0, slots 2 and 3 take 0 to 3, and the next switch
// starts at 4. With an effect and a duration input of 2, the reveal lasts 2 s and its copies go
// after 2250 ms. At the shortest interval the next switch comes at 2000 ms, so the reveal token
// keeps the older timer from dropping the newer copies.
std::string PageTemplate(const std::string& nonce) {
    // The policy stands before the script because a policy in a meta element governs only what
    // follows it. Its nonce and the script element's must be identical, or the browser refuses the
    // script and nothing rotates. Without 'unsafe-inline', inline event handlers in markup added
    // later do not run either. There is no default-src, so styles and images stay unrestricted,
    // which the inline body style relies on. The script text is pasted in unescaped, so it must
    // not contain a closing script tag, nor the raw string's own end mark. The link and style
    // elements start empty and the script never fills them.
    return "<html>\n<head>\n"
           "<meta http-equiv=\"content-type\" content=\"text-html; charset=utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'nonce-" +
           nonce +
           "' 'unsafe-eval'; object-src 'none'; base-uri 'none'; form-action 'none'\">\n"
           "<link id=\"cssid\" href=\"\" type=\"text/css\" rel=\"stylesheet\">\n"
           "<style id=\"style_id\"></style>\n"
           "<script nonce=\"" +
           nonce + "\">" + kScript +
           "</script>\n"
           "</head>\n"
           "<body id=\"CDHTMLDialogDlg\" style=\"margin:1px;\"></body>\n"
           "</html>\n";
}

// Returns 24 characters, each a digit or lower-case letter. PageTemplate puts its argument
// unescaped inside a quoted attribute and a quoted policy source, and none of these characters can
// end either one.
std::string MakeNonce() {
    // Exactly 36 characters before the terminating zero. The modulus below must change with this
    // length: a larger one would put the zero or memory past the array into the nonce.
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Drawn from the library's random device rather than a seeded generator, so there is no seed
    // to manage. It may throw when no random source is available, and then no nonce is returned.
    std::random_device device;
    std::string nonce;
    for (int i = 0; i < 24; ++i) {
        // The remainder is 0 to 35 and picks one character: a draw of 46 leaves 10, which gives
        // 'a'. For a 32-bit draw the first four characters come up very slightly more often, as 36
        // does not divide the range evenly.
        nonce += kDigits[device() % 36];
    }
    return nonce;
}

}  // namespace newsglass
