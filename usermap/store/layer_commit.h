#pragma once
// Changes to the files of one store layer that no crash can tear, and the repair of layers
// that an interrupted change left behind (used by the store operations in user_map.cpp).
//
// A change that rewrites several files writes every new file under a temporary name
// ("qli", "qfp", "qpn", "qtf", "qdr", "qhg", "qfg", "qsm" beside "lin", "lfp", "pnt", "tfg",
// "dbr", "hgt", "afg", "sum"), flushes them, then writes the layer's commit record
// "<layer>.cmt" atomically: from then on the change counts as made. The renames (and removals)
// that the record lists follow, and the record is removed last. Whoever finds a record
// completes it first; temporary files without a record are discarded.
//
// An append needs no record: the data, offset and flag files are extended first and the
// summary's new count, written atomically, makes the record visible. Bytes beyond the counted
// records are cut off again by the repair.

#include <string>
#include <string_view>
#include <vector>

namespace solvane::usermap {

struct PendingWrite {
    const char* tempExt;
    const char* targetExt;
    std::string content;
};

// Writes, commits and applies a change. 0 once it is committed (renames that fail after that
// are completed by the next operation on the layer or at start-up), -5 when it could not be
// committed (nothing changed).
[[nodiscard]] int commitLayerChange(std::string_view dir, std::string_view layer,
                                    std::vector<PendingWrite> writes,
                                    const std::vector<const char*>& removals = {});

// Geometry type a store layer name implies (2, 7 or 1), 0 for a name that is no store layer.
int storeLayerGeometry(std::string_view layer);

// Completes or discards an interrupted change of one layer and brings its files in line with
// one another (see user_map.h, recoverUserMapStore). thorough = false only looks at file
// sizes and the end of the line data and repairs when they disagree; true always walks the
// whole layer. typeHint is the geometry type for a layer name that implies none (0: such a
// layer is left alone). Each repair adds one line to report. 0 when the layer is consistent
// now, 1 when its files disagree in a way no interrupted change explains (they are left as
// they are), -1 when a repair could not be written.
[[nodiscard]] int repairLayer(std::string_view dir, std::string_view layer, int typeHint, bool thorough,
                              std::vector<std::string>* report);

} // namespace solvane::usermap
