/*
 * Keeps decoded layers in memory under a byte limit, so that a layer asked for again comes from a
 * list ordered by use and not from its files. A request first compares the layer file write
 * counter and empties the cache if it moved, then looks up a key of directory, layer and kind, and
 * on a miss decodes the layer and puts it at the front. Trimming drops layers from the back until
 * the total fits. A drawing pass stamps the layers it uses, and reading ahead counts their bytes
 * so that it gives up before it would displace them. Everything hangs on one shared state object,
 * so the write check has to come before each lookup.
 */
#include "engine/dm/dm_layer_cache.h"

#include "engine/view/redraw.h"
#include "platform/module_state.h"

#include <list>
#include <unordered_map>

namespace solvane {
namespace {

struct Entry {
    // A second copy of the index key, so that trim can find the index entry of the layer it drops.
    std::string key;
    std::shared_ptr<const CachedLayer> layer;
    std::uint64_t lastUse = 0; // the drawing pass that used it last
};

struct Cache {
    std::size_t limit = kDefaultDmLayerCacheLimit;
    std::size_t bytes = 0;
    std::uint64_t writes = 0;
    // Most recently used first.
    std::list<Entry> order;
    // Holds list iterators, which stay valid while an entry is moved within the list; each entry
    // dropped from the list must leave the index as well.
    std::unordered_map<std::string, decltype(order)::iterator> index;
    // The drawing pass (markDmLayerCachePass) and the bytes of the layers it used or that were
    // read ahead during it: reading ahead never pushes those out.
    std::uint64_t pass = 1;
    std::size_t passBytes = 0;

    void clear() {
        order.clear();
        index.clear();
        bytes = 0;
        passBytes = 0;
    }
    // Adds the layer's bytes to the pass once, however often the pass asks for it. New entries
    // carry 0 and the pass number starts at 1, so a fresh layer is counted.
    void use(Entry& e) {
        if (e.lastUse == pass) return;
        e.lastUse = pass;
        passBytes += e.layer->bytes;
    }
    // May drop layers of the current pass, even the one just added: with a limit of 100, a single
    // layer of 120 bytes empties the whole list. Callers holding the shared pointer keep their
    // layer.
    void trim() {
        while (bytes > limit && !order.empty()) {
            const Entry& e = order.back();
            bytes -= e.layer->bytes;
            if (e.lastUse == pass) passBytes -= e.layer->bytes;
            // The entry is a reference into the list, so its key is used before pop_back destroys
            // it.
            index.erase(e.key);
            order.pop_back();
        }
    }
};

Cache g;
const StateReset kStateReset{"engine/dm layer cache", [] { g = Cache{}; }};

// stop: asked every record; when it says so the reading ends there (the layer is then partial).
std::shared_ptr<CachedLayer> load(const std::string& dir, const char* layer, CachedLayerKind kind,
                                  bool (*stop)() = nullptr) {
    auto c = std::make_shared<CachedLayer>();
    c->summaryResult = readLayerSummary(dir, layer, c->summary);
    auto line = [&](int, std::int8_t flag, const LineRecordHeader& h, const PlanePoint* pts) {
        CachedLineRecord r;
        r.header = h;
        r.flag = flag;
        // Records store an index into the common point array and not a pointer, because the array
        // may move as it grows.
        r.first = static_cast<std::uint32_t>(c->points.size());
        if (h.pointCount > 0) {
            r.box = boundingBox(h.pointCount, pts);
            c->points.insert(c->points.end(), pts, pts + h.pointCount);
        }
        c->lines.push_back(r);
        // The stop is asked after the record is stored, so the record at which the reading ends is
        // still in the layer.
        return !(stop && stop());
    };
    switch (kind) {
    case CachedLayerKind::Lines:
        // When the summary fails the data is not read and readResult stays 0, so callers have to
        // test summaryResult first.
        if (c->summaryResult >= 0) c->readResult = readLineLayer(dir, layer, RecordFilter::All, line, {}, 2);
        break;
    case CachedLayerKind::WholeAreaLines:
        c->readResult = readWholeAreaLines(dir, layer, line);
        break;
    case CachedLayerKind::Names:
        c->readResult = readNameRecords(dir, layer, c->names);
        break;
    case CachedLayerKind::Points:
        if (c->summaryResult >= 0)
            c->readResult = readPointLayer(dir, layer, RecordFilter::All,
                                           [&](int, std::int8_t flag, const PointRecord& r) {
                                               c->pointRecords.emplace_back(flag, r);
                                               return !(stop && stop());
                                           });
        break;
    case CachedLayerKind::Texts:
        if (c->summaryResult >= 0)
            c->readResult =
                readTextLayer(dir, layer, RecordFilter::All, [&](int, std::int8_t flag, const TextRecord& r) {
                    c->textRecords.emplace_back(flag, r);
                    return !(stop && stop());
                });
        break;
    }
    // Counts capacity and not size, since that is the memory the vectors really hold.
    c->bytes = sizeof(CachedLayer) + dir.size() + c->lines.capacity() * sizeof(CachedLineRecord) +
               c->points.capacity() * sizeof(PlanePoint) +
               c->pointRecords.capacity() * sizeof(c->pointRecords[0]) +
               c->textRecords.capacity() * sizeof(c->textRecords[0]);
    for (const NameRecord& n : c->names) c->bytes += sizeof(NameRecord) + n.name.capacity();
    return c;
}

} // namespace

namespace {

void followWrites() {
    // Compares for inequality only; the new count is taken over after clearing, so one change
    // empties the cache once.
    if (g.writes != layerFileWrites()) {
        g.clear();
        g.writes = layerFileWrites();
    }
}

// The kind is part of the key because it selects the reader. Directory "a" with layer "Sin1Srf"
// and kind Lines gives "a", a line break, then "Sin1Srf0".
std::string keyOf(const std::string& dir, const char* layer, CachedLayerKind kind) {
    std::string key = dir;
    key += '\n';
    key += layer;
    key += static_cast<char>('0' + static_cast<int>(kind));
    return key;
}

// The key must not be in the index yet. The bytes are added before trim runs, so the new layer
// counts against the limit too.
void keep(std::string key, std::shared_ptr<const CachedLayer> c) {
    g.order.push_front(Entry{key, c, 0});
    g.index.emplace(std::move(key), g.order.begin());
    g.bytes += c->bytes;
    g.use(g.order.front());
    g.trim();
}

} // namespace

std::shared_ptr<const CachedLayer> cachedDmLayer(const std::string& dir, const char* layer,
                                                 CachedLayerKind kind) {
    followWrites();
    std::string key = keyOf(dir, layer, kind);
    if (auto it = g.index.find(key); it != g.index.end()) {
        g.order.splice(g.order.begin(), g.order, it->second);
        g.use(*it->second);
        return it->second->layer;
    }
    // A layer whose files could not be read is kept like any other, with its negative results,
    // until a write or trimming removes it.
    std::shared_ptr<const CachedLayer> c = load(dir, layer, kind);
    if (g.limit == 0) return c;
    keep(std::move(key), c);
    return c;
}

void markDmLayerCachePass() {
    // Entries stamped with the earlier number lose their protection at once, without a walk
    // through the list.
    ++g.pass;
    g.passBytes = 0;
}

bool readAheadDmLayer(const std::string& dir, const char* layer, CachedLayerKind kind) {
    followWrites();
    std::string key = keyOf(dir, layer, kind);
    if (auto it = g.index.find(key); it != g.index.end()) {
        // Wanted again: it goes to the front, so that what is read after it pushes out others.
        g.order.splice(g.order.begin(), g.order, it->second);
        g.use(*it->second);
        return true;
    }
    if (g.limit == 0) return false;
    // Reading ahead gives way at once to the next input: a layer left unfinished is not kept.
    std::shared_ptr<const CachedLayer> c = load(dir, layer, kind, redrawCancelled);
    if (redrawCancelled()) return false;
    // With a limit of 128 and 100 used by the pass, a layer of 40 is refused and one of 20 is
    // kept. Layers of the pass lie in front of older ones, so trimming then reaches only the older
    // ones.
    if (g.passBytes + c->bytes > g.limit) return false; // would push out what the view shows
    keep(std::move(key), c);
    return true;
}

void setDmLayerCacheLimit(std::size_t bytes) {
    // A smaller limit takes effect at once, and 0 empties the cache, the layers of the current
    // pass included.
    g.limit = bytes;
    g.trim();
}

std::size_t dmLayerCacheBytes() {
    return g.bytes;
}

void clearDmLayerCache() {
    g.clear();
}

} // namespace solvane
