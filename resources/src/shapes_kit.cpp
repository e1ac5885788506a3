// The shapes kit (shapes/shapes.json): named cut-out outlines as SVG path
// data with their colours, the everyday shapes a scene names ("star",
// "light-bulb") and the scenery a depth scene stands up ("hill-1",
// "tree-2"). Outlines are drawn in boxes of about 100 units, y down.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit_text.h"
#include "registry.h"

namespace resgen {
namespace {

struct KitEntry {
    std::string name, outline, color, words, sits;
};


// A closed polygon through the points.
std::string polygon(const std::vector<std::pair<double, double>>& pts) {
    std::string d;
    for (size_t i = 0; i < pts.size(); ++i)
        d += (i ? " L " : "M ") + num(pts[i].first) + " " + num(pts[i].second);
    return d + " Z";
}

// A star (or sun) of n points between radii outer and inner, one point up.
std::string starPath(int n, double cx, double cy, double outer, double inner) {
    std::vector<std::pair<double, double>> pts;
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < 2 * n; ++k) {
        const double a = -pi / 2 + k * pi / n;
        const double r = k % 2 ? inner : outer;
        pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return polygon(pts);
}

std::string regularPolygon(int n, double cx, double cy, double r, double turn) {
    std::vector<std::pair<double, double>> pts;
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < n; ++k) {
        const double a = turn + k * 2 * pi / n;
        pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return polygon(pts);
}

// A circle as four cubic quarters.
std::string circlePath(double cx, double cy, double r) {
    const double k = 0.5523 * r;
    return "M " + num(cx) + " " + num(cy - r) + " C " + num(cx + k) + " " + num(cy - r) + " " + num(cx + r) + " " +
           num(cy - k) + " " + num(cx + r) + " " + num(cy) + " C " + num(cx + r) + " " + num(cy + k) + " " +
           num(cx + k) + " " + num(cy + r) + " " + num(cx) + " " + num(cy + r) + " C " + num(cx - k) + " " +
           num(cy + r) + " " + num(cx - r) + " " + num(cy + k) + " " + num(cx - r) + " " + num(cy) + " C " +
           num(cx - r) + " " + num(cy - k) + " " + num(cx - k) + " " + num(cy - r) + " " + num(cx) + " " +
           num(cy - r) + " Z";
}

std::vector<KitEntry> kitEntries() {
    return {
        // Everyday shapes.
        {"star", starPath(5, 50, 52, 50, 20), "#f2c230", "star favourite rating sparkle", "floats"},
        {"heart",
         "M 50 88 C 20 66 4 50 4 30 C 4 14 16 4 29 4 C 39 4 46 10 50 18 C 54 10 61 4 71 4 C 84 4 96 14 96 30 "
         "C 96 50 80 66 50 88 Z",
         "#d8413b", "heart love like", "floats"},
        {"arrow", "M 0 38 L 60 38 L 60 15 L 100 50 L 60 85 L 60 62 L 0 62 Z", "#e0703a", "arrow right next point",
         "floats"},
        {"arrow-curved",
         "M 4 90 C 4 45 30 22 62 22 L 62 4 L 98 36 L 62 68 L 62 48 C 42 48 26 62 22 90 Z", "#e0703a",
         "arrow curved turn", "floats"},
        {"light-bulb",
         "M 50 2 C 74 2 90 20 90 42 C 90 58 80 66 72 76 L 70 84 L 30 84 L 28 76 C 20 66 10 58 10 42 C 10 20 26 2 "
         "50 2 Z M 32 88 L 68 88 L 66 94 L 58 99 L 42 99 L 34 94 Z",
         "#f7d14a", "idea light bulb think", "floats"},
        {"cloud",
         "M 20 75 C 5 75 3 55 18 52 C 15 35 35 28 45 38 C 50 20 78 20 82 38 C 97 37 102 60 88 68 C 92 78 80 82 "
         "72 75 Z",
         "#f4f6fa", "cloud weather sky", "floats"},
        {"circle", circlePath(50, 50, 50), "#4a90c8", "circle round dot ball", "floats"},
        {"square", "M 0 0 L 100 0 L 100 100 L 0 100 Z", "#5aa469", "square box block", "floats"},
        {"triangle", "M 50 0 L 100 87 L 0 87 Z", "#e3a33b", "triangle warning", "floats"},
        {"diamond", "M 50 0 L 80 50 L 50 100 L 20 50 Z", "#9b59b6", "diamond rhombus gem", "floats"},
        {"hexagon", regularPolygon(6, 50, 50, 50, 0), "#3fa7a0", "hexagon honeycomb", "floats"},
        {"speech-bubble",
         "M 10 0 L 90 0 Q 100 0 100 10 L 100 55 Q 100 65 90 65 L 40 65 L 20 85 L 24 65 L 10 65 Q 0 65 0 55 L 0 10 "
         "Q 0 0 10 0 Z",
         "#fbfaf6", "speech bubble talk say", "floats"},
        {"check-mark", "M 0 55 L 14 41 L 36 62 L 86 10 L 100 24 L 36 90 Z", "#3d9a4b", "check tick done yes",
         "floats"},
        {"cross", "M 15 0 L 50 35 L 85 0 L 100 15 L 65 50 L 100 85 L 85 100 L 50 65 L 15 100 L 0 85 L 35 50 L 0 15 Z",
         "#cf3b36", "cross no wrong", "floats"},
        {"plus",
         "M 35 0 L 65 0 L 65 35 L 100 35 L 100 65 L 65 65 L 65 100 L 35 100 L 35 65 L 0 65 L 0 35 L 35 35 Z",
         "#3f7fc4", "plus add more", "floats"},
        {"moon",
         "M 60 0 C 30 5 10 28 10 52 C 10 80 34 100 62 100 C 78 100 92 92 100 80 C 66 86 42 64 42 40 C 42 22 50 8 "
         "60 0 Z",
         "#f3dc8a", "moon night crescent", "floats"},
        {"sun", starPath(12, 50, 50, 50, 36), "#f5b82e", "sun sunny day", "floats"},
        {"lightning", "M 58 0 L 18 56 L 46 56 L 34 100 L 82 38 L 54 38 L 70 0 Z", "#f4c430",
         "lightning bolt power energy", "floats"},
        {"drop", "M 50 0 C 60 20 85 45 85 65 C 85 85 70 100 50 100 C 30 100 15 85 15 65 C 15 45 40 20 50 0 Z",
         "#4aa3df", "drop water rain", "floats"},
        {"leaf", "M 5 95 C 5 45 40 5 95 5 C 95 60 55 95 5 95 Z", "#6aa84f", "leaf nature plant", "floats"},
        {"flag", "M 0 0 L 8 0 L 8 8 C 30 0 50 16 90 8 L 90 52 C 50 60 30 44 8 52 L 8 100 L 0 100 Z", "#d9534f",
         "flag goal finish", "floats"},
        // Scenery: what lies flat on the ground, what stands up, what floats.
        {"hill-1", "M 0 60 C 20 10 60 0 100 20 C 130 35 150 45 160 60 Z", "#6fa55a", "hill green grass", "ground"},
        {"hill-2", "M 0 50 C 30 20 50 0 80 5 C 110 10 150 30 200 50 Z", "#84b86a", "hill meadow", "ground"},
        {"hill-3", "M 0 40 Q 60 -10 120 25 Q 150 10 180 40 Z", "#5d944d", "hills rolling", "ground"},
        {"mountain-1", "M 0 100 L 45 20 L 58 38 L 75 5 L 130 100 Z", "#8a93a6", "mountain peak rock", "ground"},
        {"road-1", "M 42 0 L 58 0 L 100 100 L 0 100 Z", "#7b7b80", "road street straight", "ground"},
        {"road-2", "M 46 0 L 56 0 C 60 30 96 55 100 100 L 0 100 C 20 60 44 30 46 0 Z", "#7b7b80",
         "road street bend", "ground"},
        {"lake-1", "M 10 20 C 30 0 80 0 95 18 C 110 35 80 50 50 48 C 20 46 -5 38 10 20 Z", "#5b9bd5",
         "lake pond water", "ground"},
        {"tree-1",
         "M 46 100 L 46 70 C 20 72 5 55 8 38 C 10 18 28 4 50 4 C 72 4 90 18 92 38 C 95 55 80 72 54 70 L 54 100 Z",
         "#4f8a3c", "tree round oak", "stands"},
        {"tree-2",
         "M 50 0 L 72 30 L 62 30 L 82 58 L 68 58 L 90 86 L 54 86 L 54 100 L 46 100 L 46 86 L 10 86 L 32 58 L 18 58 "
         "L 38 30 L 28 30 Z",
         "#2f6b3a", "tree pine fir", "stands"},
        {"tree-3", "M 47 100 L 47 84 C 30 80 30 40 50 0 C 70 40 70 80 53 84 L 53 100 Z", "#5c9444",
         "tree poplar tall", "stands"},
        {"bush-1", "M 0 50 C 0 30 15 20 28 26 C 34 8 62 8 68 24 C 84 18 100 30 100 50 Z", "#5f9a48",
         "bush shrub hedge", "stands"},
        {"house-1", "M 0 40 L 50 0 L 100 40 L 90 40 L 90 100 L 10 100 L 10 40 Z", "#d9a066", "house home cottage",
         "stands"},
        {"house-2", "M 0 45 L 40 10 L 60 27 L 60 8 L 72 8 L 72 37 L 80 45 L 72 45 L 72 100 L 8 100 L 8 45 Z",
         "#c9674f", "house chimney home", "stands"},
        {"tower-1", "M 20 100 L 26 30 L 18 30 L 18 12 L 30 12 L 30 20 L 44 20 L 44 12 L 56 12 L 56 20 L 70 20 L 70 "
                    "12 L 82 12 L 82 30 L 74 30 L 80 100 Z",
         "#a9a196", "tower castle", "stands"},
        {"cloud-1",
         "M 20 60 C 4 60 4 40 20 38 C 22 20 46 16 54 30 C 64 16 90 22 88 40 C 102 42 100 60 86 60 Z", "#f7f8fb",
         "cloud sky", "floats"},
        {"cloud-2", "M 10 40 C 0 40 0 26 12 24 C 14 10 34 6 42 18 C 50 4 74 6 76 20 C 88 14 104 24 98 34 C 110 40 104 "
                    "48 94 48 L 18 48 C 12 48 8 44 10 40 Z",
         "#eef1f6", "cloud long sky", "floats"},
        {"cloud-3", "M 14 50 C 0 50 2 30 18 30 C 20 12 46 10 50 26 C 62 18 80 28 74 42 C 86 42 86 56 74 56 L 20 56 C "
                    "16 56 14 54 14 50 Z",
         "#f2f4f8", "cloud small puff", "floats"},
        {"bird-1", "M 0 20 C 14 6 30 8 40 24 C 50 8 66 6 80 20 C 64 16 52 22 40 34 C 28 22 16 16 0 20 Z",
         "#3b3f4a", "bird flying", "floats"},
    };
}


std::vector<unsigned char> kitJson() {
    std::string t = "{\n  \"version\": 1,\n  \"shapes\": [\n";
    const auto entries = kitEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const KitEntry& e = entries[i];
        t += "    {\"name\": " + quoted(e.name) + ", \"sits\": " + quoted(e.sits) + ", \"color\": " +
             quoted(e.color) + ", \"words\": " + quoted(e.words) + ",\n     \"outline\": " + quoted(e.outline) + "}" +
             (i + 1 < entries.size() ? ",\n" : "\n");
    }
    t += "  ]\n}\n";
    return {t.begin(), t.end()};
}

void addShapesKitJobs(std::vector<Job>& jobs) {
    jobs.push_back({"shapes/shapes.json", 0.01, [](const Options&) { return kitJson(); }});
}

}  // namespace

VELLORA_RESOURCE_FAMILY(shapes_kit, addShapesKitJobs);

}  // namespace resgen
