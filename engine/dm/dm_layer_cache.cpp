#include "engine/dm/dm_layer_cache.h"

#include <list>
#include <unordered_map>

namespace solvane {
namespace {

struct Cache {
    std::size_t limit = kDefaultDmLayerCacheLimit;
    std::size_t bytes = 0;
    std::uint64_t writes = 0;
    // Most recently used first.
    std::list<std::pair<std::string, std::shared_ptr<const CachedLayer>>> order;
    std::unordered_map<std::string, decltype(order)::iterator> index;

    void clear() {
        order.clear();
        index.clear();
        bytes = 0;
    }
    void trim() {
        while (bytes > limit && !order.empty()) {
            bytes -= order.back().second->bytes;
            index.erase(order.back().first);
            order.pop_back();
        }
    }
};

Cache g;

std::shared_ptr<CachedLayer> load(const std::string& dir, const char* layer, CachedLayerKind kind) {
    auto c = std::make_shared<CachedLayer>();
    c->summaryResult = readLayerSummary(dir, layer, c->summary);
    auto line = [&](int, std::int8_t flag, const LineRecordHeader& h, const PlanePoint* pts) {
        CachedLineRecord r;
        r.header = h;
        r.flag = flag;
        r.first = static_cast<std::uint32_t>(c->points.size());
        if (h.pointCount > 0) {
            r.box = boundingBox(h.pointCount, pts);
            c->points.insert(c->points.end(), pts, pts + h.pointCount);
        }
        c->lines.push_back(r);
        return true;
    };
    switch (kind) {
    case CachedLayerKind::Lines:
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
                                               return true;
                                           });
        break;
    case CachedLayerKind::Texts:
        if (c->summaryResult >= 0)
            c->readResult =
                readTextLayer(dir, layer, RecordFilter::All, [&](int, std::int8_t flag, const TextRecord& r) {
                    c->textRecords.emplace_back(flag, r);
                    return true;
                });
        break;
    }
    c->bytes = sizeof(CachedLayer) + dir.size() + c->lines.capacity() * sizeof(CachedLineRecord) +
               c->points.capacity() * sizeof(PlanePoint) +
               c->pointRecords.capacity() * sizeof(c->pointRecords[0]) +
               c->textRecords.capacity() * sizeof(c->textRecords[0]);
    for (const NameRecord& n : c->names) c->bytes += sizeof(NameRecord) + n.name.capacity();
    return c;
}

} // namespace

std::shared_ptr<const CachedLayer> cachedDmLayer(const std::string& dir, const char* layer,
                                                 CachedLayerKind kind) {
    if (g.writes != layerFileWrites()) {
        g.clear();
        g.writes = layerFileWrites();
    }
    std::string key = dir;
    key += '\n';
    key += layer;
    key += static_cast<char>('0' + static_cast<int>(kind));
    if (auto it = g.index.find(key); it != g.index.end()) {
        g.order.splice(g.order.begin(), g.order, it->second);
        return it->second->second;
    }
    std::shared_ptr<const CachedLayer> c = load(dir, layer, kind);
    if (g.limit == 0) return c;
    g.order.emplace_front(key, c);
    g.index.emplace(std::move(key), g.order.begin());
    g.bytes += c->bytes;
    g.trim();
    return c;
}

void setDmLayerCacheLimit(std::size_t bytes) {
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
