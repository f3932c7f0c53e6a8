/*
 * Prints the tally of a finished dump as plain "label: value" lines, one per counter.
 */
#include "dump_tally.h"

namespace dorvale::bench {

// The record total comes in as an argument because TTally has no field for it. Write errors are
// left for the caller to find in the state of `out`.
void PrintTally(const TTally& t, uint64_t records, std::ostream& out) {
    out << "records: " << records << '\n'
        << "files: " << t.Files << '\n'
        << "folders: " << t.Folders << '\n'
        << "size: " << t.Size << '\n'
        << "allocated: " << t.Allocated << '\n'
        << "hard links: " << t.HardLinks << '\n'
        << "extension records: " << t.ExtensionRecords << '\n'
        << "short names: " << t.ShortNames << '\n'
        << "named streams: " << t.NamedStreams << '\n'
        << "resident files: " << t.ResidentFiles << '\n'
        << "sparse files: " << t.SparseFiles << '\n'
        << "not in use: " << t.NotInUse << '\n'
        << "zeroed: " << t.Zeroed << '\n';
}

}  // namespace dorvale::bench
