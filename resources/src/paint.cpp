#include "paint.h"

#include <algorithm>
#include <cmath>

namespace resgen {

namespace {

inline float smooth01(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

// x range where lo <= a*x + b <= hi.
void narrow(double a, double b, double lo, double hi, double& xmin, double& xmax) {
    if (std::abs(a) < 1e-12) {
        if (b < lo || b > hi) xmax = xmin - 1;
        return;
    }
    double x0 = (lo - b) / a, x1 = (hi - b) / a;
    if (x0 > x1) std::swap(x0, x1);
    xmin = std::max(xmin, x0);
    xmax = std::min(xmax, x1);
}

}  // namespace

void addCrease(Field& gx, Field& gy, const Crease& c) {
    const double ca = std::cos(c.angle), sa = std::sin(c.angle);
    const double L = c.halfLength;
    const double bow = std::abs(c.curve) * L;
    const double reach = c.band + bow;  // sideways extent including the bow
    const double ext = std::abs(L * sa) + std::abs(reach * ca);
    const int y0 = static_cast<int>(std::floor(c.cy - ext)), y1 = static_cast<int>(std::ceil(c.cy + ext));
    const float nx = static_cast<float>(-sa), ny = static_cast<float>(ca);
    const float invBand = 1.f / c.band;
    for (int y = y0; y <= y1; ++y) {
        const double ry = y - c.cy;
        // along = rx*ca + ry*sa, across = -rx*sa + ry*ca; x = cx + rx.
        double xmin = -1e30, xmax = 1e30;
        narrow(ca, ry * sa, -L, L, xmin, xmax);
        narrow(-sa, ry * ca, -reach, reach, xmin, xmax);
        if (xmax < xmin) continue;
        const int xa = static_cast<int>(std::floor(c.cx + xmin)), xb = static_cast<int>(std::ceil(c.cx + xmax));
        for (int x = xa; x <= xb; ++x) {
            const float rx = static_cast<float>(x - c.cx);
            const float along = static_cast<float>(rx * ca + ry * sa);
            const float t = along / c.halfLength;
            if (std::abs(t) > 1.f) continue;
            const float across = static_cast<float>(-rx * sa + ry * ca) - c.curve * c.halfLength * t * t;
            const float q = std::abs(across) * invBand;
            if (q >= 1.f) continue;
            const float fall = 1 - q;
            const float taper = 1 - smooth01((std::abs(t) - 0.5f) / 0.5f);
            const float sign = across / std::sqrt(across * across + c.soft * c.soft);
            const float g = c.strength * sign * fall * taper;
            gx.wrap(x, y) += g * nx;
            gy.wrap(x, y) += g * ny;
        }
    }
}

void addFoldPatch(Field& gx, Field& gy, const FoldPatch& p, Field* lines) {
    const float nx = -std::sin(p.angle), ny = std::cos(p.angle);
    const float R = p.radius, invR = 1.f / R, s2 = p.soft * p.soft;
    const float invLine = p.lineWidth > 0 ? 1.f / p.lineWidth : 0.f;
    const int x0 = static_cast<int>(std::floor(p.cx - R)), x1 = static_cast<int>(std::ceil(p.cx + R));
    const int y0 = static_cast<int>(std::floor(p.cy - R)), y1 = static_cast<int>(std::ceil(p.cy + R));
    for (int y = y0; y <= y1; ++y) {
        const float ry = y - p.cy;
        for (int x = x0; x <= x1; ++x) {
            const float rx = x - p.cx;
            const float rho2 = (rx * rx + ry * ry) * invR * invR;
            if (rho2 >= 1.f) continue;
            const float w = (1 - rho2) * (1 - rho2);
            const float d = rx * nx + ry * ny;
            const float across = p.slope * (d / std::sqrt(d * d + s2)) * w;
            gx.wrap(x, y) += across * nx;
            gy.wrap(x, y) += across * ny;
            if (lines && invLine > 0) {
                const float q = d * invLine;
                if (q * q < 9.f) lines->wrap(x, y) -= p.slope * std::exp(-q * q) * w;
            }
        }
    }
}

void addStraightFold(Field& gx, Field& gy, bool horizontal, float at, float band, float strength, float soft) {
    const int n = horizontal ? gx.h : gx.w;
    for (int i = 0; i < n; ++i) {
        float d = i - at;
        d -= n * std::round(d / n);  // nearest copy of the fold
        const float q = std::abs(d) / band;
        if (q >= 1.f) continue;
        const float g = strength * (d / std::sqrt(d * d + soft * soft)) * (1 - q) * (1 - q);
        if (horizontal) {
            for (int x = 0; x < gy.w; ++x) gy.at(x, i) += g;
        } else {
            for (int y = 0; y < gx.h; ++y) gx.at(i, y) += g;
        }
    }
}

void addFibre(Field& f, Rng& rng, const Fibre& fb) {
    float x = fb.x, y = fb.y, a = fb.angle;
    const int steps = std::max(1, static_cast<int>(fb.length * 2));
    const int strands = std::max(1, static_cast<int>(std::lround(fb.width)));
    const float amount = fb.amount * 0.5f / strands;
    for (int s = 0; s < steps; ++s) {
        // Fade in and out so fibre ends do not look cut.
        const float t = (s + 0.5f) / steps;
        const float w = std::min(1.f, std::min(t, 1 - t) * 6.f);
        const float px = -std::sin(a), py = std::cos(a);
        for (int k = 0; k < strands; ++k) {
            const float off = k - 0.5f * (strands - 1);
            f.splat(x + px * off, y + py * off, amount * w);
        }
        x += 0.5f * std::cos(a);
        y += 0.5f * std::sin(a);
        a += fb.curl * static_cast<float>(rng.normal());
    }
}

void addSpeck(Field& f, float x, float y, float radius, float amount) {
    const int r = static_cast<int>(std::ceil(radius * 2));
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const float inv = 1.f / (radius * radius);
    for (int dy = -r; dy <= r + 1; ++dy) {
        for (int dx = -r; dx <= r + 1; ++dx) {
            const float ddx = ix + dx - x, ddy = iy + dy - y;
            const float d2 = (ddx * ddx + ddy * ddy) * inv;
            if (d2 < 4.f) f.wrap(ix + dx, iy + dy) += amount * std::exp(-d2 * 1.5f);
        }
    }
}

void slopesOf(const Field& h, Field& gx, Field& gy) {
    gx = Field(h.w, h.h);
    gy = Field(h.w, h.h);
    forRows(h.h, [&](int y) {
        for (int x = 0; x < h.w; ++x) {
            gx.at(x, y) = 0.5f * (h.wrap(x + 1, y) - h.wrap(x - 1, y));
            gy.at(x, y) = 0.5f * (h.wrap(x, y + 1) - h.wrap(x, y - 1));
        }
    });
}

Field shade(const Field& gx, const Field& gy, float lx, float ly, float lz) {
    const float inv = 1.f / std::sqrt(lx * lx + ly * ly + lz * lz);
    lx *= inv;
    ly *= inv;
    lz *= inv;
    Field out(gx.w, gx.h);
    forRows(gx.h, [&](int y) {
        for (int x = 0; x < gx.w; ++x) {
            const float a = gx.at(x, y), b = gy.at(x, y);
            out.at(x, y) = (-a * lx - b * ly + lz) / std::sqrt(1 + a * a + b * b);
        }
    });
    return out;
}

}  // namespace resgen
