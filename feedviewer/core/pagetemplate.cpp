#include "feedviewer/core/pagetemplate.h"

#include <random>

namespace newsglass {

namespace {

// The script in plain DOM code: lookups by id, input values, text and inner
// HTML, attributes.
constexpr const char* kScript = R"js(
(function () {
  'use strict';
  // Transition effects 1 to 15: each slot table goes from the shown to the
  // hidden state and back.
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

  var running = 0;      // 0: the next step hides, 1: it shows
  var selected = 0;
  var duration = 0;     // seconds of each half of a transition
  var slots = 1;
  var switchTime = 1000;
  var position = 0;
  var texts = [];
  var hiding = 0;       // the hiding transition waited for, 0 when none

  function el(id) { return document.getElementById(id); }
  function number(id, fallback) {
    var e = el(id);
    var v = e ? parseFloat(e.value) : NaN;
    return isNaN(v) ? fallback : v;
  }
  function send(message) {
    try { window.webkit.messageHandlers.newsglass.postMessage(message); } catch (e) {}
  }

  function setState(state) {
    for (var k = 1; k <= slots; ++k) {
      var t = el('table' + k);
      if (!t) { continue; }
      t.style.transition = 'all ' + duration + 's ease-in-out';
      for (var p in state) { t.style[p] = state[p]; }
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
      if (title) { title.textContent = texts[position]; }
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

  function hidden() {
    if (hiding === 0) { return; }
    hiding = 0;
    callTrans();
  }

  function callTrans() {
    var again = true;
    try {
      if (selected) {
        if (running === 0) {
          setState(effects[selected].hidden);
          running = 1;
          again = false;
          // The end of the hiding transition shows the next items; a timer
          // stands in when no transition runs.
          var token = hiding = (hiding % 1000000) + 1;
          setTimeout(function () { if (hiding === token) { hidden(); } },
                     duration * 1000 + 250);
          return;
        }
        running = 0;
        try {
          readTexts();
          fillSlots();
        } finally {
          setState(effects[selected].shown);
        }
      } else {
        readTexts();
        fillSlots();
      }
    } catch (e) {
    } finally {
      if (again) { setTimeout(callTrans, switchTime); }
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

  document.addEventListener('transitionend', function (e) {
    if (e.target && /^table[0-9]+$/.test(e.target.id)) { hidden(); }
  }, true);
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

std::string PageTemplate(const std::string& nonce) {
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

std::string MakeNonce() {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device device;
    std::string nonce;
    for (int i = 0; i < 24; ++i) {
        nonce += kDigits[device() % 36];
    }
    return nonce;
}

}  // namespace newsglass
