// The folder monitor's vocabulary: what changed, how, and which kinds of change to watch.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

namespace dorvale {

enum class TFolderAction { faNew, faRemoved, faModified, faRenamedOld, faRenamedNew };

struct TFolderItemInfo {
    std::string Name;  // name bytes relative to the watched folder, joined with "/"
    TFolderAction Action = TFolderAction::faNew;
};

enum class TChangeType : uint8_t {
    ctFileName,
    ctDirName,
    ctAttr,
    ctSize,
    ctLastWriteTime,
    ctLastAccessTime,
    ctCreationTime,
    ctSecurityAttr
};

// A set of change types in one byte.
class TChangeTypes {
public:
    constexpr TChangeTypes() = default;
    constexpr TChangeTypes(std::initializer_list<TChangeType> types) {
        for (TChangeType t : types) FBits = static_cast<uint8_t>(FBits | Bit(t));
    }
    constexpr bool Has(TChangeType t) const { return (FBits & Bit(t)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr uint8_t Bits() const { return FBits; }
    friend constexpr bool operator==(TChangeTypes a, TChangeTypes b) { return a.FBits == b.FBits; }

private:
    static constexpr uint8_t Bit(TChangeType t) { return static_cast<uint8_t>(1u << static_cast<unsigned>(t)); }
    uint8_t FBits = 0;
};

// Conditions the monitor reports once per activation besides the changes.
enum class TMonitorNote {
    WatchLimit,     // the system's watch limit (or this program's share of it) was reached
    Overflow,       // more changes came than could be kept; those are lost
    CannotWatch,    // the folder cannot be watched: the worker ended
};

}  // namespace dorvale
