/*
 * Paints the auto-splay picture into an off-screen bitmap and copies it to the target in one
 * BitBlt. drawSplayPicture fills the paper, gives the upper share to drawSideView and the rest to
 * drawLevels, then frames the whole. Both parts map metres and decibels onto pixels through
 * Mapping and draw with small helpers that make a pen or set text state for each call. Each part
 * clips its plotting to its box with SaveDC and IntersectClipRect and restores the DC before its
 * labels. When a proposal exists, the current design is drawn first in grey and the proposal over
 * it in blue.
 */
#include "dialog/splay_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>

#include "bands/band_average.h"
#include "dialog/gdi_scope.h"
#include "splay/splay_dialog_fields.h"
#include "model/numeric.h"

namespace ksr {

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kFrame = RGB(128, 128, 128);
constexpr COLORREF kGridLine = RGB(228, 228, 228);
constexpr COLORREF kFloor = RGB(150, 115, 80);
constexpr COLORREF kAudience = RGB(0, 150, 0);
constexpr COLORREF kSecondZone = RGB(0, 140, 170);
constexpr COLORREF kCurrent = RGB(160, 160, 160);
constexpr COLORREF kProposal = RGB(0, 0, 200);
constexpr COLORREF kTarget = RGB(204, 0, 0);
constexpr COLORREF kText = RGB(0, 0, 0);

// Share of the picture's height given to the side view.
constexpr double kSideViewShare = 0.5;
constexpr int kMargin = 6;         // pixels around each part
constexpr int kLevelAxisWidth = 34; // pixels left of the level plot for its dB labels
constexpr int kDistanceAxisHeight = 14;
constexpr int kMostTicks = 12;      // per axis of the level plot

// Pixel coordinates stay well inside GDI's 16-bit drawing range, whatever
// the numbers; NaN lands on 0.
int pixel(double value) {
    // Rounds first, then clamps to plus or minus 30000: a far end of a side-view ray, which may
    // lie well outside the box, still reaches GDI as a drawable coordinate, and 40000.4 becomes
    // 30000.
    return static_cast<int>(std::clamp(truncateToInt32(std::round(value)), -30000, 30000));
}

// A world rectangle (x right, y up) mapped onto a pixel rectangle.
struct Mapping {
    // box is the pixel rectangle; x0 to x1 and y0 to y1 are the world ranges it shows, which start
    // at 0 to 1 so that at() never divides by zero before they are set.
    RECT box{};
    double x0 = 0.0, x1 = 1.0, y0 = 0.0, y1 = 1.0;

    POINT at(double x, double y) const {
        const double width = static_cast<double>(box.right - box.left);
        const double height = static_cast<double>(box.bottom - box.top);
        // y is flipped because world y runs up and pixel y runs down. With box top 20 and bottom
        // 120 and y0 0, y1 10, y = 5 maps to 120 - 0.5 * 100 = 70.
        return {pixel(box.left + (x - x0) / (x1 - x0) * width), pixel(box.bottom - (y - y0) / (y1 - y0) * height)};
    }
};

// The pen is made for this one call. The points are copied into a contiguous array for Polyline.
void line(HDC dc, COLORREF colour, int width, int style, std::initializer_list<POINT> points) {
    const OwnedPen pen(CreatePen(style, width, colour));
    const ScopedSelection selected(dc, pen.get());
    std::vector<POINT> path(points);
    Polyline(dc, path.data(), static_cast<int>(path.size()));
}

void polyline(HDC dc, COLORREF colour, int width, const std::vector<POINT>& points) {
    // An empty or one-point path draws nothing. drawCurve can hand over such a path, for example a
    // zone with a single audible receiver.
    if (points.size() < 2) return;
    const OwnedPen pen(CreatePen(PS_SOLID, width, colour));
    const ScopedSelection selected(dc, pen.get());
    Polyline(dc, points.data(), static_cast<int>(points.size()));
}

// Colour and alignment stay set on dc after the call, so every caller passes both each time.
void text(HDC dc, int x, int y, COLORREF colour, UINT align, const std::string& words) {
    SetTextColor(dc, colour);
    SetTextAlign(dc, align);
    TextOutA(dc, x, y, words.c_str(), static_cast<int>(words.size()));
}

template <class... Args>
std::string formatted(const char* format, Args... args) {
    // Text longer than 95 characters is cut to 95. snprintf returns the full length it wanted,
    // hence the min. A negative result gives empty text.
    char buffer[96];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    if (length < 0) return std::string();
    return std::string(buffer, std::min(static_cast<size_t>(length), sizeof buffer - 1));
}

// A step of 1, 2 or 5 times a power of ten that splits span into at most
// parts parts.
double tickStep(double span, int parts) {
    // A zero, negative, NaN or infinite span gives a step of 1.
    if (!(span > 0.0) || !std::isfinite(span)) return 1.0;
    const double rough = span / parts;
    // Example: span 23 in 6 parts gives rough 3.83 and power 1, so the step is 5. Span 0.9 in 8
    // parts gives rough 0.1125 and power 0.1, so the step is 0.2.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough) return factor * power;
    }
    return 10.0 * power;
}

bool finite(double value) { return std::isfinite(value); }

// The colour of a zone's ears in the side view and its label.
COLORREF zoneColour(size_t zone) { return zone == 0 ? kAudience : kSecondZone; }

// The point where the ray from (x, y) along angle first meets the segment
// from a to b, as the ray's length; nullopt when it misses.
std::optional<double> rayMeetsSegment(double x, double y, double angle, double ax, double ay, double bx, double by) {
    // Solves (x, y) + t·(dx, dy) = a + u·(b - a) by Cramer's rule. The direction has unit length,
    // so t is in metres, and u is the place along the segment.
    const double dx = std::cos(angle), dy = std::sin(angle);
    const double ex = bx - ax, ey = by - ay;
    const double denominator = dx * ey - dy * ex;
    // A ray parallel to the segment counts as a miss.
    if (std::fabs(denominator) < 1e-12) return std::nullopt;
    const double t = ((ax - x) * ey - (ay - y) * ex) / denominator;
    const double u = ((ax - x) * dy - (ay - y) * dx) / denominator;
    // t <= 0 rejects meetings behind or at the start. Example: from (0, 10) at -45° onto (0,
    // 0)-(20, 0), denominator 14.14, t = 14.14 and u = 0.5, so the ray meets the segment at (10,
    // 0).
    if (t <= 0.0 || u < 0.0 || u > 1.0) return std::nullopt;
    return t;
}

// The zones of the picture's audience; the default audience while the
// fields are not valid.
std::vector<SplayZone> zonesOf(const SplayPicture& picture) {
    return splayZones(picture.audience.value_or(SplayRequest{}));
}

// The name a zone carries in the picture.
std::string zoneLabel(size_t zone) { return zone == 0 ? kFirstZoneName : kSecondZoneName; }

void drawSideView(HDC dc, const RECT& area, const SplayPicture& picture) {
    const SplayRequest audience = picture.audience.value_or(SplayRequest{});
    const std::vector<SplayZone> zones = zonesOf(picture);
    const DrawnDesign& shown = picture.proposal ? *picture.proposal : picture.current;
    // The vertical range starts at the trim height and at floor level 0. It then grows to cover
    // every zone's floors and ear line and every finite box height of both designs. farthest is
    // the largest far edge of any zone.
    double top = audience.trim, bottom = 0.0, farthest = 0.0;
    for (const SplayZone& zone : zones) {
        top = std::max({top, zone.floorNear + audience.earHeight, zone.floorFar + audience.earHeight});
        bottom = std::min({bottom, zone.floorNear, zone.floorFar});
        farthest = std::max(farthest, zone.far);
    }
    for (const DrawnDesign* design : {&picture.current, picture.proposal ? &*picture.proposal : nullptr}) {
        if (design == nullptr) continue;
        for (const SplayBoxPose& box : design->boxes) {
            if (!finite(box.height)) continue;
            top = std::max(top, box.height);
            bottom = std::min(bottom, box.height);
        }
    }
    // Nothing is drawn when a range is not finite or no zone reaches past 0 m.
    if (!finite(top) || !finite(bottom) || !finite(farthest) || farthest <= 0.0) return;
    // Room above the array, and below the floor for the distance labels.
    top += 1.0;
    bottom -= 1.5;

    // One scale for both directions, so that the rays leave at their true angles.
    Mapping map;
    // The 14 pixels under the top margin hold the "Side view" caption.
    map.box = {area.left + kMargin, area.top + kMargin + 14, area.right - kMargin, area.bottom - kMargin};
    const double width = map.box.right - map.box.left, height = map.box.bottom - map.box.top;
    if (width <= 0 || height <= 0) return;
    map.x0 = -1.0;
    // The scale in pixels per metre is the tighter of the two fits. The width covers -1 m to 8%
    // past the farthest seat. Example: width 600, farthest 40 gives 13.6; height 200 over a 15 m
    // range gives 13.3. The scale is 13.3, so x1 = -1 + 600 / 13.3 ≈ 44.1.
    const double scale = std::min(width / (farthest * 1.08 + 1.0), height / (top - bottom));
    // The axis that had room left gets a longer world range, so both axes share the scale.
    map.x1 = map.x0 + width / scale;
    map.y0 = bottom;
    map.y1 = bottom + height / scale;

    text(dc, area.left + kMargin, area.top + kMargin, kText, TA_LEFT | TA_TOP, "Side view");
    // The clip holds the floors, ear lines, rays and marks only; RestoreDC removes it before the
    // distance labels.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, map.box.left, map.box.top, map.box.right, map.box.bottom);

    // The first zone's floor runs out to the picture's edges; the others
    // are drawn where they are.
    for (size_t z = 0; z < zones.size(); ++z) {
        const SplayZone& zone = zones[z];
        if (z == 0) {
            line(dc, kFloor, 2, PS_SOLID,
                 {map.at(map.x0, zone.floorNear), map.at(zone.near, zone.floorNear),
                  map.at(zone.far, zone.floorFar), map.at(map.x1, zone.floorFar)});
        } else {
            line(dc, kFloor, 2, PS_SOLID, {map.at(zone.near, zone.floorNear), map.at(zone.far, zone.floorFar)});
        }
        // Ear lines, and below them ray stops and labels, need a valid audience.
        if (picture.audience) {
            line(dc, zoneColour(z), 3, PS_SOLID,
                 {map.at(zone.near, zone.floorNear + audience.earHeight),
                  map.at(zone.far, zone.floorFar + audience.earHeight)});
        }
    }

    // A ray that meets no ear line runs twice the world width, so it always leaves the box; the
    // clip and pixel() cut it.
    const double reach = (map.x1 - map.x0) * 2.0;
    auto drawRays = [&](const DrawnDesign& design, COLORREF colour) {
        for (const SplayBoxPose& box : design.boxes) {
            // Degrees to radians. A positive elevation points up, because world y runs up.
            const double angle = box.elevation * 3.14159265358979323846 / 180.0;
            // A ray ends where it first meets the ears of a zone.
            double length = reach;
            if (picture.audience) {
                for (const SplayZone& zone : zones) {
                    const std::optional<double> meets =
                        rayMeetsSegment(box.distance, box.height, angle, zone.near, zone.floorNear + audience.earHeight,
                                        zone.far, zone.floorFar + audience.earHeight);
                    // The nearest meeting over all zones wins, so a ray stops at the first ear
                    // line along its path.
                    if (meets) length = std::min(length, *meets);
                }
            }
            line(dc, colour, 1, PS_SOLID,
                 {map.at(box.distance, box.height),
                  map.at(box.distance + length * std::cos(angle), box.height + length * std::sin(angle))});
        }
        const OwnedBrush brush(CreateSolidBrush(colour));
        // The marks are 6 by 5 pixel blocks, filled after all rays so they sit on top of them.
        for (const SplayBoxPose& box : design.boxes) {
            const POINT at = map.at(box.distance, box.height);
            const RECT mark{at.x - 3, at.y - 2, at.x + 3, at.y + 3};
            FillRect(dc, &mark, brush.get());
        }
    };
    // The current design goes under in grey only when a proposal follows. Without one it is drawn
    // once, in grey.
    if (picture.proposal) drawRays(picture.current, kCurrent);
    drawRays(shown, picture.proposal ? kProposal : kCurrent);
    RestoreDC(dc, saved);

    if (picture.audience) {
        for (size_t z = 0; z < zones.size(); ++z) {
            const SplayZone& zone = zones[z];
            const POINT nearMark = map.at(zone.near, zone.floorNear);
            const POINT farMark = map.at(zone.far, zone.floorFar);
            // Distance labels go below each floor end but stay at least 12 pixels above the box
            // bottom.
            text(dc, nearMark.x, std::min<int>(nearMark.y + 4, map.box.bottom - 12), kText, TA_CENTER | TA_TOP,
                 formatted("%g m", zone.near));
            text(dc, farMark.x, std::min<int>(farMark.y + 4, map.box.bottom - 12), kText, TA_CENTER | TA_TOP,
                 formatted("%g m", zone.far));
            // Zone names appear only when there is more than one zone.
            if (zones.size() > 1) {
                const POINT middle = map.at(0.5 * (zone.near + zone.far),
                                            0.5 * (zone.floorNear + zone.floorFar) + audience.earHeight);
                text(dc, middle.x, std::max<int>(middle.y - 16, map.box.top), zoneColour(z), TA_CENTER | TA_TOP,
                     zoneLabel(z));
            }
        }
    }
}

void drawLevels(HDC dc, const RECT& area, const SplayPicture& picture) {
    Mapping map;
    // The box leaves kLevelAxisWidth on the left for the dB labels and kDistanceAxisHeight below
    // for the distances.
    map.box = {area.left + kMargin + kLevelAxisWidth, area.top + kMargin + 14, area.right - kMargin,
               area.bottom - kMargin - kDistanceAxisHeight};
    if (map.box.right <= map.box.left || map.box.bottom <= map.box.top) return;
    text(dc, area.left + kMargin, area.top + kMargin, kText, TA_LEFT | TA_TOP, "Level 1-8 kHz [dB] over distance [m]");

    std::vector<const DrawnDesign*> curves;
    if (!picture.current.level.empty()) curves.push_back(&picture.current);
    if (picture.proposal && !picture.proposal->level.empty()) curves.push_back(&*picture.proposal);
    // The ranges start empty (low = +inf, high = -inf). Receivers with a non-finite or silent
    // level (<= kSilentLevel) or a non-finite distance are ignored.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    double nearest = low, farthest = -low;
    for (const DrawnDesign* curve : curves) {
        const size_t count = std::min(curve->distance.size(), curve->level.size());
        for (size_t i = 0; i < count; ++i) {
            if (!finite(curve->level[i]) || curve->level[i] <= kSilentLevel || !finite(curve->distance[i])) continue;
            low = std::min(low, curve->level[i]);
            high = std::max(high, curve->level[i]);
            nearest = std::min(nearest, curve->distance[i]);
            farthest = std::max(farthest, curve->distance[i]);
        }
    }
    FrameRect(dc, &map.box, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    // The hint appears when no receiver counted, or when all counted receivers share one distance.
    if (!(low <= high) || !(nearest < farthest)) {
        text(dc, (map.box.left + map.box.right) / 2, (map.box.top + map.box.bottom) / 2 - 6, kFrame,
             TA_CENTER | TA_TOP, "Press Compute to see the level over distance.");
        return;
    }
    // Example: low 80, high 92 gives a span of 14 in 6 parts, so the step is 5. Then y0 = floor(79
    // / 5) * 5 = 75 and y1 = ceil(93 / 5) * 5 + 5 = 100.
    const double levelStep = tickStep(high - low + 2.0, 6);
    map.y0 = std::floor((low - 1.0) / levelStep) * levelStep;
    // One step of headroom keeps the curves clear of the legend.
    map.y1 = std::ceil((high + 1.0) / levelStep) * levelStep + levelStep;
    map.x0 = nearest;
    map.x1 = farthest;

    const double distanceStep = tickStep(farthest - nearest, 8);
    // Ticks are counted, not summed: at magnitudes where adding a step
    // changes nothing, a summed loop would never end.
    for (int tick = 0; tick <= kMostTicks; ++tick) {
        const double level = map.y0 + tick * levelStep;
        // The 1e-9 tolerance keeps the top grid line from being lost to rounding.
        if (level > map.y1 + 1e-9) break;
        const POINT left = map.at(map.x0, level), right = map.at(map.x1, level);
        line(dc, kGridLine, 1, PS_SOLID, {left, right});
        text(dc, left.x - 3, left.y - 6, kText, TA_RIGHT | TA_TOP, formatted("%g", level));
    }
    for (int tick = 0; tick <= kMostTicks; ++tick) {
        // Distance ticks start at the first multiple of the step at or past nearest: nearest 6
        // with step 5 gives 10, 15, 20 and so on.
        const double distance = std::ceil(nearest / distanceStep) * distanceStep + tick * distanceStep;
        if (distance > farthest + 1e-9) break;
        const POINT bottomEnd = map.at(distance, map.y0), topEnd = map.at(distance, map.y1);
        line(dc, kGridLine, 1, PS_SOLID, {bottomEnd, topEnd});
        text(dc, bottomEnd.x, bottomEnd.y + 2, kText, TA_CENTER | TA_TOP, formatted("%g", distance));
    }
    // The frame is drawn again because grid lines ending on the box edge covered it.
    FrameRect(dc, &map.box, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));

    const int saved = SaveDC(dc);
    // The clip is one pixel wider than the box, because map.at() puts x1 on box.right and y0 on
    // box.bottom and IntersectClipRect excludes its right and bottom edges.
    IntersectClipRect(dc, map.box.left, map.box.top, map.box.right + 1, map.box.bottom + 1);
    // One path per zone: a curve does not jump from the end of one zone to
    // the start of the next.
    auto drawCurve = [&](const DrawnDesign& curve, COLORREF colour) {
        std::vector<POINT> path;
        const size_t count = std::min(curve.distance.size(), curve.level.size());
        for (size_t i = 0; i < count; ++i) {
            // A change of zone draws the path so far and starts a new one. Indices past the end of
            // zone never break the path.
            if (i > 0 && i < curve.zone.size() && curve.zone[i] != curve.zone[i - 1]) {
                polyline(dc, colour, 2, path);
                path.clear();
            }
            // A silent receiver is skipped without breaking the path, so its neighbours are joined
            // straight across.
            if (finite(curve.level[i]) && curve.level[i] > kSilentLevel) path.push_back(map.at(curve.distance[i], curve.level[i]));
        }
        polyline(dc, colour, 2, path);
    };
    // The target slope through the proposal's mean (the current design's
    // before there is one), centred on the mean log distance as the figures are.
    const DrawnDesign& reference = picture.proposal && !picture.proposal->level.empty() ? *picture.proposal
                                                                                         : picture.current;
    if (picture.audience && !reference.level.empty()) {
        // Mean level and mean log2 distance over the audible receivers with a positive distance;
        // log2 needs the positive distance.
        double meanLevel = 0.0, meanOctave = 0.0;
        size_t used = 0;
        for (size_t i = 0; i < std::min(reference.distance.size(), reference.level.size()); ++i) {
            if (!finite(reference.level[i]) || reference.level[i] <= kSilentLevel || !(reference.distance[i] > 0.0))
                continue;
            meanLevel += reference.level[i];
            meanOctave += std::log2(reference.distance[i]);
            ++used;
        }
        if (used > 0 && nearest > 0.0) {
            meanLevel /= static_cast<double>(used);
            meanOctave /= static_cast<double>(used);
            // slope multiplies a difference of log2 distance, so it is dB per doubling. Example:
            // slope -1 and mean 90 dB at mean log2(12) give 89 dB at 24 m.
            const double slope = picture.audience->slope;
            line(dc, kTarget, 1, PS_DASH,
                 {map.at(nearest, meanLevel + slope * (std::log2(nearest) - meanOctave)),
                  map.at(farthest, meanLevel + slope * (std::log2(farthest) - meanOctave))});
        }
    }
    if (picture.proposal) drawCurve(picture.current, kCurrent);
    drawCurve(picture.proposal ? *picture.proposal : picture.current, picture.proposal ? kProposal : kCurrent);
    RestoreDC(dc, saved);

    // Legend, top right inside the plot.
    int y = map.box.top + 3;
    // The legend starts 200 pixels left of the plot's right edge. Each entry sits 13 pixels below
    // the last.
    const int x = map.box.right - 200;
    auto legend = [&](COLORREF colour, int style, const std::string& words) {
        // Solid entries use 2-pixel lines like the curves; the dashed entry uses 1 pixel like the
        // target line.
        line(dc, colour, style == PS_SOLID ? 2 : 1, style, {POINT{x, y + 6}, POINT{x + 18, y + 6}});
        text(dc, x + 22, y, kText, TA_LEFT | TA_TOP, words);
        y += 13;
    };
    if (picture.proposal) {
        // summary is shown with one decimal.
        legend(kCurrent, PS_SOLID, formatted("Current design, deviation %.1f dB", picture.current.summary));
        legend(kProposal, PS_SOLID, formatted("Proposal, deviation %.1f dB", picture.proposal->summary));
    } else {
        legend(kCurrent, PS_SOLID, formatted("Current design, deviation %.1f dB", picture.current.summary));
    }
    if (picture.audience) legend(kTarget, PS_DASH, "Target slope");
}

}  // namespace

void drawSplayPicture(HDC target, const RECT& area, HFONT font, const SplayPicture& picture) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return;
    // Drawn off screen first, so the picture does not flicker while the
    // progress moves.
    const MemoryDc memory(target);
    HDC dc = memory.get();
    // Without a memory DC nothing is painted.
    if (dc == nullptr) return;
    // The bitmap is made compatible with the target, not with the memory DC, so it gets the
    // target's colour format.
    const OwnedBitmap bitmap(CreateCompatibleBitmap(target, width, height));
    const ScopedSelection selectedBitmap(dc, bitmap.get());
    const ScopedSelection selectedFont(dc, font);
    const ScopedTextStyle style(dc, GetTextColor(dc));

    const RECT whole{0, 0, width, height};
    const OwnedBrush paper(CreateSolidBrush(kPaper));
    FillRect(dc, &whole, paper.get());
    // Example: 400 pixels high with kSideViewShare 0.5 puts the split at 200.
    const int split = pixel(height * kSideViewShare);
    drawSideView(dc, RECT{0, 0, width, split}, picture);
    drawLevels(dc, RECT{0, split, width, height}, picture);
    const OwnedBrush frame(CreateSolidBrush(kFrame));
    FrameRect(dc, &whole, frame.get());

    // Only this copy touches the target, at area's top-left corner.
    BitBlt(target, area.left, area.top, width, height, dc, 0, 0, SRCCOPY);
}

}  // namespace ksr
