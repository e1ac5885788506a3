/*
 * Lists the paper tiles by output path, full-size side and generator function, and queues one PNG
 * job per row. Queueing draws nothing: a tile is generated when its job's make runs, which finds
 * the row again by index through makeTile.
 */
#include "tiles.h"

#include <algorithm>

namespace resgen {

// Built on the first call and constant afterwards, so a row index held by a queued job keeps
// naming the same tile.
const std::vector<TileSpec>& tileTable() {
    static const std::vector<TileSpec> table = {
        {"crease/crinkle1_photo6.png", 2048, [](int n) { return crinkleTile(n, 0); }},
        {"crease/crinkle2_photo5.png", 2048, [](int n) { return crinkleTile(n, 1); }},
        {"crease/crinkle3_photo4.png", 2048, [](int n) { return crinkleTile(n, 2); }},
        {"crease/crinkle4_photo3.png", 2048, [](int n) { return crinkleTile(n, 3); }},
        {"crease/crinkle5_photo2.png", 2048, [](int n) { return crinkleTile(n, 4); }},
        {"crease/crinkle6_photo1.png", 2048, [](int n) { return crinkleTile(n, 5); }},
        {"crease/crinkle7_old1.png", 2048, [](int n) { return crinkleTile(n, 6); }},
        {"crease/crinkle8_old2.png", 2048, [](int n) { return crinkleTile(n, 7); }},
        {"crease/crinkle9_old3.png", 2048, [](int n) { return crinkleTile(n, 8); }},
        {"grain/grain.png", 1024, grainTile},
        {"deduv/v3_deduv_bg_1024.png", 1024, plainSheetTile},
        {"types/canvas.png", 1024, [](int n) { return paperTypeTile(n, 1); }},
        {"types/card-stock.png", 1024, [](int n) { return paperTypeTile(n, 2); }},
        {"types/construction.png", 1024, [](int n) { return paperTypeTile(n, 3); }},
        {"types/copy.png", 1024, [](int n) { return paperTypeTile(n, 4); }},
        {"types/copy-2.png", 1024, [](int n) { return paperTypeTile(n, 5); }},
        {"types/kraft.png", 1024, [](int n) { return paperTypeTile(n, 6); }},
        {"types/heavy-brown.png", 1024, [](int n) { return paperTypeTile(n, 7); }},
    };
    return table;
}

GreyImage makeTile(std::size_t index, const Options& options) {
    // at() throws std::out_of_range for an index past the table.
    const TileSpec& spec = tileTable().at(index);
    // Each shrink step halves the side, down to 16 texels: 2048 at shrink 3 gives 256, while at
    // shrink 8 it gives 8, raised to 16.
    const int size = std::max(16, spec.size >> std::clamp(options.shrink, 0, 8));
    return spec.make(size);
}

void addTileJobs(std::vector<Job>& jobs) {
    const auto& table = tileTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        Job job;
        job.path = std::string(kTilesFolder) + "/" + table[i].path;
        // Cost is the full-size texel count, whatever the shrink; casting first makes the
        // multiplication run in double.
        job.cost = static_cast<double>(table[i].size) * table[i].size;
        // The index is captured by value because the job outlives the loop variable.
        job.make = [i](const Options& o) { return encodePng(makeTile(i, o)); };
        jobs.push_back(std::move(job));
    }
}

}  // namespace resgen

namespace resgen {
VELLORA_RESOURCE_FAMILY(tiles, addTileJobs);
}  // namespace resgen
