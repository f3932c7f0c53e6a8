/*
 * Builds file and folder names from a random generator and an entry's index, and derives 8.3 names
 * from long ones. ThemeOf turns a folder's seed into a theme; MakeFileName passes it to Themed,
 * which picks the pattern and extension, and then fits the result to the length limit. IsShortName
 * and MakeShortName share IsShortChar, so names are tested against the same alphabet the generated
 * twins are built from. Nothing is kept between calls: a result depends on the arguments and on
 * how far the generator has advanced.
 */
#include "name_maker.h"

#include <cstdio>
#include <iterator>

namespace dorvale::bench {

namespace {

const char16_t* const kWords[] = {
    u"report",       u"final",    u"draft",    u"budget",    u"invoice",  u"notes",     u"meeting",
    u"project",      u"summary",  u"backup",   u"archive",   u"photo",    u"holiday",   u"family",
    u"work",         u"client",   u"design",   u"review",    u"plan",     u"data",      u"export",
    u"import",       u"config",   u"settings", u"Quarterly", u"Annual",   u"Sales",     u"Marketing",
    u"Presentation", u"Contract", u"Letter",   u"Proposal",  u"Schedule", u"Minutes",   u"Overview",
    u"Analysis",     u"Results",  u"Template", u"copy",      u"old",      u"new",       u"v2",
    u"scan",         u"receipt",  u"manual",   u"guide",     u"readme",   u"Übersicht", u"Straße",
    u"Café",         u"résumé",   u"naïve",    u"Москва",    u"日本語",   u"Ελληνικά",
};
const char16_t* const kFolderWords[] = {
    u"Documents", u"Pictures", u"Music", u"Videos", u"Downloads", u"Desktop", u"Projects", u"src",
    u"include", u"lib", u"bin", u"obj", u"assets", u"resources", u"images", u"icons", u"locale", u"en-US",
    u"de-DE", u"fr-FR", u"ja-JP", u"tests", u"docs", u"build", u"Release", u"Debug", u"x64", u"cache",
    u"temp", u"logs", u"Backup", u"Archive", u"Old", u"Misc", u"Microsoft", u"Windows", u"Common Files",
    u"Packages", u"AppData", u"Local", u"Roaming", u"Steam", u"steamapps", u"Adobe", u"Mozilla",
    u"Profiles", u"Fonts", u"drivers", u"Help", u"Client Files", u"Reports", u"Taxes", u"Holiday Photos",
    u"Família", u"Überweisungen",
};
const char16_t* const kDocExt[] = {u".docx", u".pdf", u".xlsx", u".txt", u".pptx", u".doc", u".odt", u".rtf"};
const char16_t* const kSourceExt[] = {u".cpp", u".h",    u".py",   u".js",  u".ts",
                                      u".cs",  u".java", u".json", u".xml", u".md"};
const char16_t* const kBinaryExt[] = {u".dll", u".exe",      u".sys", u".mui",
                                      u".cat", u".manifest", u".pyd", u".so"};
const char16_t* const kMixedExt[] = {u".jpg", u".png", u".zip", u".mp4", u".iso",
                                     u".log", u".dat", u".ini", u".lnk", u".html"};

template <size_t N>
const char16_t* Pick(TRandom& rnd, const char16_t* const (&list)[N]) {
    return list[rnd.Below(N)];
}

// Widens char by char, which is right only for ASCII; other text has to come from char16_t
// literals.
std::u16string Ascii(const char* text) {
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The format must take exactly one unsigned long long, and its text must fit 31 characters, as
// snprintf cuts what is longer.
std::u16string Number(const char* format, uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(value));
    return Ascii(text);
}

// The first word is added before the loop, so a count of 0 still gives one word.
std::u16string Words(TRandom& rnd, size_t count, char16_t separator) {
    std::u16string out = Pick(rnd, kWords);
    for (size_t i = 1; i < count; ++i) {
        out.push_back(separator);
        out += Pick(rnd, kWords);
    }
    return out;
}

std::u16string Hex(TRandom& rnd, size_t digits) {
    static const char16_t kDigits[] = u"0123456789abcdef";
    std::u16string out;
    for (size_t i = 0; i < digits; ++i) out.push_back(kDigits[rnd.Below(16)]);
    return out;
}

std::u16string CamelCase(TRandom& rnd) {
    static const char* const kParts[] = {"File", "Table", "Record", "Reader", "Writer",
                                         "View", "Model", "Util",   "Parser", "Node",
                                         "Tree", "List",  "Map",    "Cache",  "Task"};
    std::u16string out;
    for (size_t i = 0, n = rnd.Between(1, 3); i < n; ++i) out += Ascii(kParts[rnd.Below(std::size(kParts))]);
    // Each part starts with a capital ASCII letter, so adding 0x20 lowers it: FileTable becomes
    // fileTable.
    if (rnd.Chance(0.5)) out[0] = static_cast<char16_t>(out[0] + 0x20);
    return out;
}

// The index goes into every pattern but the Cache ones, which rely on random hex digits to differ.
// Index 0 gives IMG_1000.JPG or DSC00100.jpg for photos and a leading 01 for music. Mixed leaves
// the switch and gets the name built after it.
std::u16string Themed(TRandom& rnd, TFolderTheme theme, uint32_t index) {
    switch (theme) {
        case TFolderTheme::Photos:
            return rnd.Chance(0.5) ? Number("IMG_%04llu.JPG", 1000 + index)
                                   : Number("DSC%05llu.jpg", 100 + index);
        case TFolderTheme::Documents:
            return Words(rnd, rnd.Between(1, 4), rnd.Chance(0.6) ? u' ' : u'_') +
                   Number(rnd.Chance(0.5) ? " %llu" : "_%llu", index) + Pick(rnd, kDocExt);
        case TFolderTheme::Source:
            return CamelCase(rnd) + Number("%llu", index) + Pick(rnd, kSourceExt);
        case TFolderTheme::Binaries:
            return Words(rnd, 1, u'-') + Number("%llu", index) + Pick(rnd, kBinaryExt);
        case TFolderTheme::Music:
            return Number("%02llu - ", index + 1) + Words(rnd, rnd.Between(1, 5), u' ') + u".mp3";
        case TFolderTheme::Cache:
            return rnd.Chance(0.5) ? Hex(rnd, 40)
                                   : u"{" + Hex(rnd, 8) + u"-" + Hex(rnd, 4) + u"-" + Hex(rnd, 4) + u"-" +
                                         Hex(rnd, 12) + u"}.tmp";
        case TFolderTheme::Mixed:
            break;
    }
    return Words(rnd, rnd.Between(1, 3), u'-') + Number("%llu", index) + Pick(rnd, kMixedExt);
}

bool IsShortChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'~' ||
           c == u'$' || c == u'!' || c == u'#';
}

}  // namespace

TFolderTheme ThemeOf(uint64_t folderSeed) {
    // Repeated entries are weights: of twelve slots Mixed has three, Documents, Source and
    // Binaries two each, the others one. The seed alone decides, so a folder keeps its theme: seed
    // 15 picks slot 3, Source.
    static const TFolderTheme kThemes[] = {
        TFolderTheme::Documents, TFolderTheme::Documents, TFolderTheme::Source, TFolderTheme::Source,
        TFolderTheme::Binaries,  TFolderTheme::Binaries,  TFolderTheme::Photos, TFolderTheme::Music,
        TFolderTheme::Cache,     TFolderTheme::Mixed,     TFolderTheme::Mixed,  TFolderTheme::Mixed};
    return kThemes[folderSeed % std::size(kThemes)];
}

std::u16string MakeFileName(TRandom& rnd, TFolderTheme theme, uint32_t index, size_t maxChars) {
    std::u16string name = Themed(rnd, theme, index);
    // A few names run long, as downloads and generated files do.
    if (rnd.Chance(0.01)) name = Words(rnd, rnd.Between(8, 20), u' ') + name;
    // Cut from the front, so the extension survives as long as maxChars leaves room for it.
    if (name.size() > maxChars) name.erase(0, name.size() - maxChars);
    return name;
}

std::u16string MakeFolderName(TRandom& rnd, uint32_t depth, uint32_t index, uint64_t parentSeed) {
    static const char16_t* const kTopLevel[] = {u"Users",       u"Program Files", u"Program Files (x86)",
                                                u"ProgramData", u"Windows",       u"Data",
                                                u"Projects",    u"Games",         u"Media",
                                                u"Shared",      u"Scans",         u"Install",
                                                u"Tools",       u"Archive"};
    // Fixed names for the first 14 top-level folders; later ones fall through to the rules below.
    if (depth == 1 && index < std::size(kTopLevel)) return kTopLevel[index];
    // Both numbered forms map each index to its own name: index 13 gives 2006-02 here and v2.3
    // below.
    if (depth > 2 && rnd.Chance(0.15))
        return Number("%llu", 2005 + index / 12) + Number("-%02llu", 1 + index % 12);
    if (rnd.Chance(0.1)) return Number("v%llu.", 1 + index / 10) + Number("%llu", index % 10);
    const size_t n = std::size(kFolderWords);
    std::u16string name = kFolderWords[(parentSeed + index) % n];
    // From index n on the words repeat, so the number is no longer optional.
    if (index >= n || rnd.Chance(0.3)) name += Number(" %llu", index);
    return name;
}

// Splits at the first dot; a second one fails in the loop, as IsShortChar does not accept a dot. A
// name that starts with a dot has an empty base and fails too.
bool IsShortName(std::u16string_view name) {
    const size_t dot = name.find(u'.');
    const size_t base = dot == std::u16string_view::npos ? name.size() : dot;
    const size_t ext = dot == std::u16string_view::npos ? 0 : name.size() - dot - 1;
    if (base == 0 || base > 8 || ext > 3) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (i != dot && !IsShortChar(name[i])) return false;
    return true;
}

std::u16string MakeShortName(std::u16string_view name, uint32_t index, uint64_t hash) {
    const size_t dot = name.rfind(u'.');
    // Raises a to z to upper case, writes an underscore for each unit beyond ASCII and drops other
    // unfit characters, such as spaces and inner dots. The limit counts what is kept, not what is
    // read.
    auto squeeze = [](std::u16string_view part, size_t limit) {
        std::u16string out;
        for (char16_t c : part) {
            if (out.size() == limit) break;
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 0x20);
            if (IsShortChar(c))
                out.push_back(c);
            else if (c > 0x7F)
                out.push_back(u'_');
        }
        return out;
    };
    // Six characters leave room for the tilde and one digit within the eight of the base.
    std::u16string base = squeeze(name.substr(0, dot), 6);
    if (base.empty()) base = u"FILE";
    std::u16string out;
    // Index 0 to 3 gives ~1 to ~4, so "report final.docx" at index 1 becomes REPORT~2.DOC. From 4
    // on the hash tells siblings apart: 0x1A2B gives RE1A2B~1.DOC, again eight characters in the
    // base.
    if (index < 4) {
        out = base + u"~" + Number("%llu", index + 1);
    } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(hash & 0xFFFF));
        out = base.substr(0, 2) + Ascii(hex) + u"~1";
    }
    if (dot != std::u16string_view::npos) {
        const std::u16string ext = squeeze(name.substr(dot + 1), 3);
        if (!ext.empty()) out += u"." + ext;
    }
    return out;
}

}  // namespace dorvale::bench
