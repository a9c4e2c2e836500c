/*
 * Decides what follows when a window's page process ends, and supplies the texts for it.
 * PageRestarts counts recent ends and says whether to load again; that answer is then passed to
 * page_end_line, which words the log entry. When the answer is no, stopped_page_html builds a
 * self-contained page from the built-in texts. The same table of texts defines which languages
 * count as known.
 */
#include "shell/page_process.hpp"

#include <array>

namespace cvl {

namespace {

// One language's words as plain UTF-8 text. They are escaped when the page is built, so they must
// not contain markup or entities. The first row of the table is also the fallback for unknown
// languages, so English has to stay there.
struct StoppedPageTexts {
  const char* language;
  const char* title;
  const char* body;
  const char* reload;
};

// The page's dictionaries (errors.pageStopped) cannot load while the page is
// gone, so the host keeps their words here; a web test holds the two equal.
// clang-format off
constexpr std::array<StoppedPageTexts, 8> kStoppedPageTexts = {{
    {"en", "The page stopped", "The page stopped working several times in a row. Nothing stored on this station is lost.", "Reload"},
    {"de", "Die Seite wurde beendet", "Die Seite ist mehrmals hintereinander ausgefallen. Auf dieser Station gespeicherte Daten gehen nicht verloren.", "Neu laden"},
    {"fr", "La page s'est arrêtée", "La page a cessé de fonctionner plusieurs fois de suite. Rien de ce qui est enregistré sur ce poste n'est perdu.", "Recharger"},
    {"es", "La página se detuvo", "La página dejó de funcionar varias veces seguidas. No se pierde nada de lo guardado en esta estación.", "Recargar"},
    {"it", "La pagina si è interrotta", "La pagina ha smesso di funzionare più volte di seguito. Nulla di ciò che è salvato su questa postazione va perso.", "Ricarica"},
    {"tr", "Sayfa durdu", "Sayfa art arda birkaç kez çalışmayı durdurdu. Bu istasyonda kayıtlı hiçbir şey kaybolmadı.", "Yeniden yükle"},
    {"ar", "توقفت الصفحة", "توقفت الصفحة عن العمل عدة مرات متتالية. لم يُفقد أي شيء محفوظ على هذه المحطة.", "إعادة التحميل"},
    {"ckb", "پەڕەکە وەستا", "پەڕەکە چەند جارێک لە دوای یەک لە کارکردن وەستا. هیچ شتێکی پاشەکەوتکراو لەم وێستگەیەدا لەدەست نەچووە.", "دووبارە بارکردنەوە"},
}};
// clang-format on

const StoppedPageTexts* stopped_page_texts_for(std::string_view language) {
  // The comparison is exact: "de" is found, "DE" and "de-DE" are not.
  for (const auto& texts : kStoppedPageTexts)
    if (language == texts.language) return &texts;
  return nullptr;
}

// Both kinds of quote are replaced, so the result fits in an attribute value as well as in text:
// "?a=1&b=2" becomes "?a=1&amp;b=2". Working byte by byte leaves UTF-8 letters whole, since the
// bytes of a multi-byte character never equal an ASCII one.
std::string stopped_page_escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

const char* page_end_cause(PageProcessEnd end) {
  switch (end) {
    case PageProcessEnd::crashed:
      return "its process crashed or was killed";
    case PageProcessEnd::memory_limit:
      return "its process went over its memory limit";
    case PageProcessEnd::ended_by_api:
      return "its process was ended on request";
  }
  // Reached for a value outside the named ones, so the log line still has a cause.
  return "its process ended";
}

}  // namespace

// Keeps the ends of the last 60 seconds, oldest first, so `now` must not go backwards between
// calls. Ends at 0, 20 and 50 s leave three in the queue and the third answers false. With the
// third at 60 s, the one at 0 s is dropped first, two remain and the page loads again. A false
// answer does not clear the queue, so another end soon after is refused as well.
bool PageRestarts::reload_after_end(Clock::time_point now) {
  while (!ends_.empty() && now - ends_.front() >= kWindow) ends_.pop_front();
  // This end is added before the count is compared, so it counts towards the limit itself.
  ends_.push_back(now);
  return static_cast<int>(ends_.size()) < kMostEnds;
}

// `reloading` should be the answer of reload_after_end for this same end, since the other wording
// states that the limit was reached. The count follows kMostEnds, but "within a minute" is fixed
// text and must be changed together with kWindow.
std::string page_end_line(std::string_view label, PageProcessEnd end, bool reloading) {
  std::string line = "⚠️ the page of window " + std::string(label) + " ended: " + page_end_cause(end);
  if (reloading) return line + "; loading it again";
  return line + "; it ended " + std::to_string(PageRestarts::kMostEnds) +
         " times within a minute, so the window shows a Reload button instead";
}

bool is_page_language(std::string_view code) { return stopped_page_texts_for(code) != nullptr; }

std::string stopped_page_html(std::string_view language, std::string_view app_url) {
  const StoppedPageTexts* texts = stopped_page_texts_for(language);
  if (texts == nullptr) texts = &kStoppedPageTexts.front();
  // Taken from the row found, not from the argument, so after the fallback the lang attribute and
  // the direction match the English words shown.
  const std::string_view code = texts->language;
  const bool rtl = code == "ar" || code == "ckb";
  // No script: the button is a link back to the address the window showed,
  // its query included (a customer display's "?mode=customer", which a
  // form's GET would drop).
  std::string html = "<!DOCTYPE html><html lang=\"" + std::string(code) + "\" dir=\"" + (rtl ? "rtl" : "ltr") +
                     "\"><head><meta charset=\"utf-8\"><title>" + stopped_page_escaped(texts->title) +
                     "</title><style>"
                     "html,body{height:100%;margin:0}"
                     "body{display:flex;align-items:center;justify-content:center;background:#f4f4f5;"
                     "font-family:sans-serif;color:#18181b}"
                     "main{max-width:560px;padding:32px;text-align:center}"
                     "h1{font-size:28px;margin:0 0 16px}p{font-size:18px;line-height:1.5;margin:0 0 32px}"
                     "a{display:inline-block;font-size:22px;padding:16px 48px;border-radius:8px;background:#2563eb;"
                     "color:#fff;text-decoration:none;cursor:pointer}"
                     "</style></head><body><main><h1>" +
                     stopped_page_escaped(texts->title) + "</h1><p>" + stopped_page_escaped(texts->body) +
                     "</p><a id=\"cvl-reload\" role=\"button\" href=\"" + stopped_page_escaped(app_url) + "\">" +
                     stopped_page_escaped(texts->reload) + "</a></main></body></html>";
  return html;
}

}  // namespace cvl
