// Translation lookup: GNU gettext catalogs of the domain "default", laid out as
// <dir>/<code>/LC_MESSAGES/default.mo, read through Boost.Locale whatever the system locale is.
// Call order: SetTranslationCatalogDir, then SetTranslationLanguage (at start and on every
// language change), then Translate. Threading: the user-interface thread only.
#pragma once
#include <cstdint>
#include <string>

namespace dorvale {

void SetTranslationCatalogDir(const std::string& dir);
const std::string& TranslationCatalogDir();
// A code finds its folder whatever the folder's case, and a regional code falls back to its
// language's folder. An empty code leaves the choice to the system locale.
void SetTranslationLanguage(const std::string& code);
// The current language's text for `key` (UTF-8), or `key` itself when there is no entry.
std::string Translate(const std::string& key);
// The form for `n` of an entry with a plural; `singular` or `plural` when there is none.
std::string TranslatePlural(const std::string& singular, const std::string& plural, int64_t n);

// Where the catalogs of the running program lie: "locale" beside it, else the installed
// share/dorvale/locale beside its bin folder.
std::string DefaultCatalogDir();

}  // namespace dorvale
