#include "ext_stats.h"

#include <algorithm>

namespace dorvale {

namespace {

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

}  // namespace

std::u16string ExtensionKey(std::u16string_view name) {
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || name.size() - dot > kMaxExtensionKey) return {};
    std::u16string key(name.substr(dot));
    for (char16_t& c : key)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 0x20);
    return key;
}

int CompareExtTotalDesc(const TExtSizeEntry& a, const TExtSizeEntry& b) {
    if (a.TotalSize == b.TotalSize) return 0;
    return a.TotalSize > b.TotalSize ? -1 : 1;
}

void TExtSizes::Build(const std::vector<TMFT_RECORD*>& fileList) {
    Clear();
    std::unordered_map<std::u16string, size_t> positionOfKey;
    for (const TMFT_RECORD* e : fileList) {
        if (!e || e->IsFolder()) continue;
        std::u16string key = ExtensionKey(std::u16string_view(e->Filename ? e->Filename : u"", e->FilenameLen));
        auto [it, added] = positionOfKey.try_emplace(std::move(key), FEntries.size());
        if (added) FEntries.push_back({it->first, 0, 0});
        TExtSizeEntry& entry = FEntries[it->second];
        entry.TotalSize = SaturatingAdd(entry.TotalSize, e->FileSize);
        ++entry.FileCount;
    }
    std::sort(FEntries.begin(), FEntries.end(), [](const TExtSizeEntry& a, const TExtSizeEntry& b) {
        const int c = CompareExtTotalDesc(a, b);
        return c != 0 ? c < 0 : a.Key < b.Key;
    });
    for (size_t i = 0; i < kTopExtensions && i < FEntries.size(); ++i) {
        FTop12[i] = FEntries[i].Key;
        FRankOfKey.emplace(FEntries[i].Key, static_cast<int>(i));
    }
    FBuilt = true;
}

void TExtSizes::Clear() {
    FBuilt = false;
    FEntries.clear();
    FTop12.fill(u"*");
    FRankOfKey.clear();
}

int TExtSizes::RankOf(std::u16string_view key) const {
    const auto it = FRankOfKey.find(key);
    return it == FRankOfKey.end() ? -1 : it->second;
}

}  // namespace dorvale
