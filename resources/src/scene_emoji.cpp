// The scene's emoji catalogue (emoji/catalog.txt and emoji/<stem>.png):
// one entry per animation sheet of emoji/anim/index.txt, its picture the
// sheet's first frame, so a named emoji both shows and animates. Derived
// from the other families' jobs rather than drawn again, so it follows
// whatever art the sheets carry; names and search words come from the
// emoji library's catalogue when it lists the sheet.
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fast_png.h"
#include "platform/picture_codec.h"
#include "registry.h"

namespace resgen {
namespace {

using MakeFn = std::function<std::vector<unsigned char>(const Options&)>;

// allJobs() calls every family, this one too: the nested call lists nothing.
thread_local bool gListing = false;

struct Sheet {
    std::string name;
    int columns = 1, cellWidth = 0, cellHeight = 0;
};

std::vector<Sheet> parseIndex(const std::vector<unsigned char>& bytes) {
    std::vector<Sheet> sheets;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Sheet s;
        int frames = 0;
        if (!(fields >> s.name >> frames >> s.columns >> s.cellWidth >> s.cellHeight)) continue;
        if (frames < 1 || s.columns < 1 || s.cellWidth < 1 || s.cellHeight < 1) continue;
        sheets.push_back(s);
    }
    return sheets;
}

struct Naming {
    std::string name, search;
};

const char* const kToneSuffix[5] = {"_1f3fb", "_1f3fc", "_1f3fd", "_1f3fe", "_1f3ff"};
const char* const kToneName[5] = {"light", "medium-light", "medium", "medium-dark", "dark"};

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The library catalogue (tab-separated, a header row naming its columns):
// sheet to name and search words.
std::map<std::string, Naming> libraryNames(const std::vector<unsigned char>& bytes) {
    std::map<std::string, Naming> names;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    int sheetCol = -1, nameCol = -1, labelCol = -1, searchCol = -1;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::istringstream fields(line);
        for (std::string c; std::getline(fields, c, '\t');) cols.push_back(c);
        if (sheetCol < 0) {
            for (int k = 0; k < int(cols.size()); ++k) {
                const std::string h = lower(cols[k]);
                if (h == "sheet") sheetCol = k;
                if (h == "name") nameCol = k;
                if (h == "label") labelCol = k;
                if (h == "search") searchCol = k;
            }
            if (sheetCol < 0) return names;
            continue;
        }
        const auto at = [&](int k) { return k >= 0 && k < int(cols.size()) ? cols[k] : std::string(); };
        const std::string sheet = at(sheetCol);
        if (sheet.empty() || names.count(sheet)) continue;
        std::string name = lower(at(nameCol).empty() ? at(labelCol) : at(nameCol));
        names[sheet] = {name, lower(at(searchCol))};
    }
    return names;
}

// Name and search words of a sheet; a toned sheet is its base emoji with
// the tone's name.
Naming namingOf(const std::string& sheet, const std::map<std::string, Naming>& library) {
    for (int k = 0; k < 5; ++k) {
        const std::string suffix = kToneSuffix[k];
        if (sheet.size() > suffix.size() && sheet.compare(sheet.size() - suffix.size(), suffix.size(), suffix) == 0) {
            Naming base = namingOf(sheet.substr(0, sheet.size() - suffix.size()), library);
            return {base.name + ": " + kToneName[k] + " skin tone", base.search + " " + kToneName[k]};
        }
    }
    const auto it = library.find(sheet);
    if (it != library.end() && !it->second.name.empty()) return it->second;
    return {"emoji " + sheet, ""};
}

// The sheet's first cell, as a PNG of its own.
std::vector<unsigned char> firstFrame(const MakeFn& makeSheet, const Sheet& sheet, const Options& options) {
    const std::vector<unsigned char> png = makeSheet(options);
    codec::Decoded decoded;
    std::string error;
    codec::DecodeOptions decodeOptions;
    decodeOptions.channels = 4;
    decodeOptions.accept = codec::Accept::PngOnly;
    if (!codec::decodeMemory(png.data(), png.size(), decodeOptions, &decoded, &error)) return {};
    // A shrunk sheet keeps its layout: the cell scales with it.
    const double scale = double(decoded.width) / double(sheet.columns * sheet.cellWidth);
    const int w = std::max(1, std::min(decoded.width, int(sheet.cellWidth * scale + 0.5)));
    const int h = std::max(1, std::min(decoded.height, int(sheet.cellHeight * scale + 0.5)));
    std::vector<uint8_t> cell(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::copy_n(&decoded.pixels[size_t(y) * decoded.width * 4], size_t(w) * 4, &cell[size_t(y) * w * 4]);
    return encodePngFast(cell.data(), w, h, 4);
}

void addSceneEmojiJobs(std::vector<Job>& jobs) {
    if (gListing) return;
    gListing = true;
    std::vector<Job> others;
    try {
        others = allJobs();
    } catch (...) {
        gListing = false;
        throw;
    }
    gListing = false;
    MakeFn index, library;
    std::map<std::string, MakeFn> sheetJobs;
    for (Job& job : others) {
        const std::string& p = job.path;
        if (p == "emoji/anim/index.txt") index = job.make;
        else if (p.rfind("emoji/anim/", 0) == 0 && p.size() > 15 && p.compare(p.size() - 4, 4, ".png") == 0)
            sheetJobs[p.substr(11, p.size() - 15)] = job.make;
        else if (p.size() > 12 && p.compare(p.size() - 12, 12, "/catalog.tsv") == 0 &&
                 p.rfind("vellora-emojis", 0) == 0)
            library = job.make;
    }
    if (!index) return;
    // The index is a few lines of text: read it now to know the files.
    std::vector<Sheet> sheets;
    for (const Sheet& s : parseIndex(index(Options{})))
        if (sheetJobs.count(s.name)) sheets.push_back(s);
    jobs.push_back({"emoji/catalog.txt", 0.02, [sheets, library](const Options& options) {
                        const auto names = library ? libraryNames(library(options)) : std::map<std::string, Naming>{};
                        std::string t = "# stem\tname\tsheet\tsearch words\n";
                        for (const Sheet& s : sheets) {
                            const Naming n = namingOf(s.name, names);
                            t += s.name + "\t" + n.name + "\t" + s.name + "\t" + n.search + "\n";
                        }
                        return std::vector<unsigned char>(t.begin(), t.end());
                    }});
    for (const Sheet& s : sheets) {
        MakeFn make = sheetJobs[s.name];
        jobs.push_back({"emoji/" + s.name + ".png", 0.2,
                        [make, s](const Options& options) { return firstFrame(make, s, options); }});
    }
}

}  // namespace

VELLORA_RESOURCE_FAMILY(scene_emoji, addSceneEmojiJobs);

}  // namespace resgen
