/*
 * Turns a language code into a catalog folder on disk, loads that catalog into a std::locale, and
 * keeps it with the catalog path in one static state that the lookups read. The folder is searched
 * only when the language is set, so a later change of path takes effect with the next language
 * change. Where no catalog is loaded, lookups hand back the caller's own text.
 */
#include <sys/stat.h>

#include <boost/locale/gnu_gettext.hpp>
#include <boost/locale/message.hpp>
#include <boost/locale/util.hpp>
#include <climits>
#include <locale>
#include <optional>

#include "catalog_folders.h"
#include "program_dir.h"
#include "translation.h"

namespace dorvale {

namespace {

struct TCatalogState {
    std::string Dir;
    std::optional<std::locale> Locale;  // none: every key stands for itself
};

TCatalogState& State() {
    static TCatalogState state;
    return state;
}

// stat follows links, so a link to a folder counts as one.
bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of `code` ("de_AT.UTF-8@euro" looks for de_AT, then de), whatever its case.
std::string CatalogFolderOf(const std::string& dir, const std::string& code) {
    // With neither character present the search gives npos and substr keeps the whole code.
    const std::string name = code.substr(0, code.find_first_of(".@"));
    if (std::string folder = FindCatalogFolder(dir, name); !folder.empty()) return folder;
    const auto underscore = name.find('_');
    return underscore == std::string::npos ? std::string() : FindCatalogFolder(dir, name.substr(0, underscore));
}

std::locale CatalogLocale(const std::string& dir, const std::string& folder) {
    boost::locale::gnu_gettext::messages_info info;
    info.language = folder;  // the folder as it is named on disk
    info.encoding = "UTF-8";
    info.paths = {dir};
    info.domains = {boost::locale::gnu_gettext::messages_info::domain("default")};
    return std::locale(std::locale::classic(), boost::locale::gnu_gettext::create_messages_facet<char>(info));
}

}  // namespace

void SetTranslationCatalogDir(const std::string& dir) { State().Dir = dir; }

const std::string& TranslationCatalogDir() { return State().Dir; }

void SetTranslationLanguage(const std::string& code) {
    auto& state = State();
    // Dropped before the search, so a code without a folder ends with no locale rather than with
    // the previous language's.
    state.Locale.reset();
    try {
        const std::string folder =
            CatalogFolderOf(state.Dir, code.empty() ? boost::locale::util::get_system_locale() : code);
        if (!folder.empty()) state.Locale = CatalogLocale(state.Dir, folder);
    } catch (const std::exception&) {
        // An unusable code or catalog leaves the keys as the texts.
    }
}

std::string Translate(const std::string& key) {
    const auto& state = State();
    // The empty msgid of a gettext catalog holds its header, so an empty key is never looked up.
    if (!state.Locale || key.empty()) return key;
    try {
        return boost::locale::translate(key).str(*state.Locale);
    } catch (const std::exception&) {
        return key;
    }
}

std::string TranslatePlural(const std::string& singular, const std::string& plural, int64_t n) {
    const auto& state = State();
    const std::string& fallback = n == 1 ? singular : plural;
    if (!state.Locale || singular.empty()) return fallback;
    try {
        // Plural rules look at the last digits; keep those when n does not fit an int.
        const int count = n > INT_MAX ? static_cast<int>(n % 1000000 + 1000000) : static_cast<int>(n);
        // For n = 5000000021 the remainder is 21 and count is 1000021: the last six digits are
        // unchanged.
        return boost::locale::translate(singular, plural, count).str(*state.Locale);
    } catch (const std::exception&) {
        return fallback;
    }
}

std::string DefaultCatalogDir() {
    const std::string dir = ProgramDir();
    const std::string beside = dir + "/locale";
    if (IsFolder(beside)) return beside;
    // For a program in /usr/bin the cut leaves /usr, giving /usr/share/dorvale/locale; whether
    // that folder exists is not checked.
    const auto slash = dir.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
    return prefix + "/share/dorvale/locale";
}

}  // namespace dorvale
