#!/usr/bin/env python3
"""Generate the measured-data blob of the KSR line-array models.

    /usr/bin/python3 tools/model_data/generate_model_data.py [-o FILE] [-v]

Writes data/model_data.bin (or FILE): for each box-type id 0..7 in id order
its on-axis level at 1 m (21 floats; left out for ids 1 and 5, which read
the table of ids 0 and 4), its directivity index (21 floats) and its
attenuation balloon (21 bands x 37 polar steps x 72 azimuth steps,
band-major: element (b - 1) * 2664 + p * 72 + a), all little-endian
float32, 1,791,384 bytes. The two ids of one model carry the same values.
plot_model_data.py draws the pictures of a written file.

The run is deterministic (no random numbers; fixed grid searches, fixed
bisections) and takes about a second.

Angles. Polar step p is the angle theta = 5 p deg from the main axis (36 is
straight behind); azimuth step a is phi = 5 a deg about the axis from the
box's right side (+x, phi = 0) towards up (+z, phi = 90); 180 is left, 270
down. The horizontal plane is phi = 0 / 180, the vertical plane 90 / 270.

The level and directivity-index tables are the published ones. Measured
balloons are not at hand, so each balloon is built from a physical model
of the box, pinned to the measured balloon points that are published for
KSR516 and fitted, band by band, to the published directivity index.

1. Physical model of a plane. A box is 0.26 m high and 0.72 m wide. In each
   plane the attenuation at polar angle theta is

       A(theta) = g(theta) F(min(theta, 90)) + r ((1 - cos theta) / 2) ** q

   with the plane's front pattern F in dB, a cabinet term (front-to-back
   ratio r, shape q: the box's own shadow), and g = 1 in front and
   (1 + cos 2(theta - 90)) / 2 behind, which fades the front pattern out
   towards the back, where diffraction round the cabinet washes it out.
   * Vertical plane: the waveguide is a line source of the box height,
     L = 0.26 m, plus an incoherent part eps of the power (wavefront
     errors, diffraction): F = -10 log10((1 - eps) <sinc^2> + eps) with
     sinc^2 = (sin x / x)^2, x = pi f L sin(psi) / c, c = 343 m/s.
   * Horizontal plane: below the crossover (1.2 kHz, fourth order) two
     woofers side by side act as a 0.45 m line; above it a
     constant-directivity waveguide, F = 6.02 (psi / theta6) ** 2 dB, whose
     -6 dB half-angle narrows slowly with frequency, theta6 ~ f ** -0.1.
     The two are summed in power with the crossover weights.
   <.> is the power average over the third-octave band (nine log-spaced
   frequencies over +-1/6 octave), which fills the nulls of the ideal line.

2. Parameters. theta6 (one law for 2 and 10 kHz), eps (at 2 and 10 kHz,
   continued as a power law of frequency) and r, q of both planes at
   100 Hz, 500 Hz, 2 kHz and 10 kHz are least-squares fits (grid searches)
   to the published KSR516 points; r and q of the other bands follow by
   monotone cubic (PCHIP) interpolation over log frequency. KSR527 and
   KSR52 V have a narrower waveguide, theta6 x 0.78.

3. Measured points. KSR516 is met exactly at the published points (bands
   1, 8, 14, 21; theta 15, 30, 60, 90, 180; horizontal plane and up, at
   10 kHz also down and theta = 5 in the horizontal plane). At each of these
   bands the model's residual at the knot angles (0 5 15 30 60 90 180 deg;
   zero on axis) is interpolated over theta (PCHIP) into a correction curve
   per half-plane; between these bands the residuals at the knots are
   interpolated over the band number (PCHIP), and every model carries the
   same family correction. Down differs from up by the 10 kHz down-minus-up
   residual times sqrt(f / 10 kHz); the left side is 0.35 sqrt(f / 10 kHz)
   sin^2(theta) dB quieter than the right (the waveguide sits slightly off
   centre), so the balloon is nearly, not exactly, mirror-symmetric.

4. From the planes to the sphere. With R, C the cabinet terms and
   corrections of the four half-planes (right, left, up, down), blended
   over azimuth with the weights max(cos phi, 0)^2, max(-cos phi, 0)^2,
   max(sin phi, 0)^2, max(-sin phi, 0)^2, and F_h, F_v the front patterns:

       L = d (blend(R) + g blend(F(min(theta, 90)))) + blend(C)
       B = L + d g (F_h(asin(s |cos phi|)) + F_v(asin(s |sin phi|))
                    - blend(F(min(theta, 90))))
             + k sin(theta) sin^2(2 phi) L

   with s = sin(theta) in front and 1 behind. The second term makes the
   front patterns multiply in direction cosines (as for a rectangular
   radiator: the horizontal fan of a line source); the third, the cross
   term, concentrates (k > 0) or spreads (k < 0) the sound between the
   planes. None of them changes the planes, so the published points hold
   for any d and k. d (the depth: the physical attenuation times d, which
   for a beam is a width divided by sqrt(d)) and k are the free numbers:
   k is fitted at KSR516's measured bands (with d = 1) and interpolated
   over the band (PCHIP) for the family; then for every other band and
   model d is fitted. Both fits are bisections on the directivity index.
   Values above 37.5 dB are compressed softly towards 40 dB (the measuring
   system's dynamic range); row p = 0 is exactly 0.

Directivity index quadrature. DI = 10 log10(4 pi / sum(w_p 10^(-B/10)))
over all 37 x 72 grid points, w_p the solid angle of the point's cell: for
0 < p < 36 the ring theta +- 2.5 deg split into 72 cells,
w_p = (cos(theta - 2.5 deg) - cos(theta + 2.5 deg)) 2 pi / 72; for p = 0
and p = 36 the polar cap of half-width 2.5 deg, 2 pi (1 - cos 2.5 deg),
shared equally by the 72 points of the row. The weights sum to 4 pi.
"""

import argparse
import pathlib
import sys
import time

import numpy as np

SPEED_OF_SOUND = 343.0  # m/s
LINE_LENGTH = 0.26  # m, box height at the front
WOOFER_APERTURE = 0.45  # m, two woofers side by side
CROSSOVER_HZ = 1200.0
WAVEGUIDE_EXPONENT = -0.1  # theta6 ~ f ** -0.1
LEFT_RIGHT_DB = 0.35  # left side quieter at 10 kHz, 90 deg
CEILING_KNEE_DB = 37.5
CEILING_DB = 40.0
CROSS_RANGE = (-0.9, 3.0)
DEPTH_RANGE = (0.2, 5.0)
COMPARE_TOLERANCE_DB = 0.001

BAND_COUNT = 21
POLAR_STEPS = 37
AZIMUTH_STEPS = 72
STEP_DEG = 5.0
BANDS = np.arange(1, BAND_COUNT + 1)
FREQUENCIES = 62.5 * 2.0 ** ((BANDS + 1) / 3.0)
F_TOP = FREQUENCIES[-1]

# Model name, its ids, factor on the waveguide's horizontal half-angle.
MODELS = (
    ("KSR516", (0, 1), 1.00),
    ("KSR527", (2, 3), 0.78),
    ("KSR51 V", (4, 5), 1.00),
    ("KSR52 V", (6, 7), 0.78),
)

# On-axis level at 1 m, dB SPL, by band; ids 0, 1, 4, 5 and ids 2, 3, 6, 7.
LEVEL_AT_1M = {
    "low": [128.03] * 12 + [132.78] + [137.05] * 8,
    "high": [128.03] * 12 + [133.28] + [138.05] * 8,
}
LEVEL_TABLE_OF_MODEL = ("low", "high", "low", "high")

# Directivity index, dB, by band, per model (KSR516, KSR527, KSR51 V, KSR52 V).
DIRECTIVITY_INDEX = np.array([
    [0.93, 0.89, 0.91, 0.93], [1.56, 1.46, 1.53, 1.54], [2.30, 2.25, 2.28, 2.28],
    [3.05, 3.14, 3.09, 3.13], [3.36, 3.69, 3.61, 3.63], [3.48, 4.21, 3.88, 3.93],
    [4.20, 5.17, 4.59, 4.69], [5.72, 6.73, 6.27, 6.14], [5.91, 7.25, 6.57, 6.15],
    [5.22, 5.62, 5.75, 5.31], [8.48, 8.95, 8.70, 9.00], [8.97, 9.54, 9.21, 9.56],
    [11.74, 11.91, 11.88, 12.21], [11.66, 12.80, 11.64, 12.93],
    [11.28, 12.88, 11.16, 13.14], [11.70, 13.11, 11.51, 13.20],
    [12.53, 14.47, 12.47, 14.57], [13.68, 14.76, 13.63, 14.89],
    [15.31, 16.13, 15.04, 16.20], [14.41, 15.51, 14.46, 15.72],
    [14.38, 15.92, 14.51, 16.19],
]).T  # [model][band - 1]

# Measured balloon points of KSR516: band -> plane -> {theta: dB}.
MEASURED_BANDS = (1, 8, 14, 21)
MEASURED = {
    1: {"h": {15: 0.10, 30: 0.29, 60: 0.84, 90: 1.30, 180: 0.75},
        "up": {15: 0.13, 30: 0.33, 60: 0.77, 90: 1.08, 180: 0.76}},
    8: {"h": {15: 0.88, 30: 2.42, 60: 5.77, 90: 7.54, 180: 8.60},
        "up": {15: 0.38, 30: 1.23, 60: 3.36, 90: 4.91, 180: 8.80}},
    14: {"h": {15: 2.20, 30: 4.28, 60: 5.83, 90: 13.08, 180: 21.20},
         "up": {15: 2.09, 30: 6.77, 60: 16.82, 90: 21.25, 180: 21.42}},
    21: {"h": {5: -0.02, 15: -0.86, 30: 0.60, 60: 6.30, 90: 21.12, 180: 36.67},
         "up": {15: 8.96, 30: 15.06, 60: 20.75, 90: 28.82, 180: 37.23},
         "down": {15: 9.32, 30: 15.30, 60: 19.13, 90: 29.17, 180: 36.74}},
}
H_KNOTS = (0, 5, 15, 30, 60, 90, 180)
V_KNOTS = (0, 15, 30, 60, 90, 180)

POLAR_DEG = np.arange(POLAR_STEPS) * STEP_DEG
AZIMUTH_DEG = np.arange(AZIMUTH_STEPS) * STEP_DEG
FINE_DEG = np.linspace(0.0, 180.0, 3601)  # plane curves are tabulated at 0.05 deg


def solid_angle_weights():
    """Solid angle of each grid point's cell, shape (37,), per point of the row."""
    half = np.radians(STEP_DEG / 2)
    theta = np.radians(POLAR_DEG)
    w = (np.cos(theta - half) - np.cos(theta + half)) * (2 * np.pi / AZIMUTH_STEPS)
    cap = 2 * np.pi * (1 - np.cos(half)) / AZIMUTH_STEPS
    w[0] = cap
    w[-1] = cap
    return w


WEIGHTS = solid_angle_weights()


def directivity_index(balloon):
    """Directivity index (dB) of a (37, 72) balloon by the cell quadrature."""
    power = np.sum(WEIGHTS[:, None] * 10.0 ** (-np.asarray(balloon, float) / 10))
    return 10 * np.log10(4 * np.pi / power)


def pchip(x, y, xq):
    """Monotone piecewise cubic Hermite interpolation (Fritsch-Carlson)."""
    x = np.asarray(x, float)
    y = np.asarray(y, float)
    h = np.diff(x)
    d = np.diff(y) / h
    m = np.zeros_like(y)
    for k in range(1, len(x) - 1):
        if d[k - 1] * d[k] > 0:
            w1 = 2 * h[k] + h[k - 1]
            w2 = h[k] + 2 * h[k - 1]
            m[k] = (w1 + w2) / (w1 / d[k - 1] + w2 / d[k])
    m[0] = d[0]
    m[-1] = d[-1]
    xq = np.asarray(xq, float)
    i = np.clip(np.searchsorted(x, xq, side="right") - 1, 0, len(x) - 2)
    t = (xq - x[i]) / h[i]
    return ((2 * t ** 3 - 3 * t ** 2 + 1) * y[i] + (t ** 3 - 2 * t ** 2 + t) * h[i] * m[i]
            + (-2 * t ** 3 + 3 * t ** 2) * y[i + 1] + (t ** 3 - t ** 2) * h[i] * m[i + 1])


# Physics.

def line_power(length, freq, psi_deg):
    """Band-averaged power pattern of a uniform line of `length` metres."""
    fs = freq * 2.0 ** (np.linspace(-1, 1, 9) / 6)
    x = np.multiply.outer(np.sin(np.radians(psi_deg)), fs) * length / SPEED_OF_SOUND
    return (np.sinc(x) ** 2).mean(axis=-1)


def crossover_low(freq):
    return 1.0 / (1.0 + (freq / CROSSOVER_HZ) ** 4)


def horizontal_front(freq, psi_deg, theta6):
    """Front pattern of the horizontal plane, dB: woofer pair + waveguide."""
    a = crossover_low(freq)
    guide = 10.0 ** (-0.602 * (np.asarray(psi_deg) / theta6) ** 2)
    return -10 * np.log10(a * line_power(WOOFER_APERTURE, freq, psi_deg) + (1 - a) * guide)


def vertical_front(freq, psi_deg, eps):
    """Front pattern of the vertical plane, dB: line source + incoherent part."""
    return -10 * np.log10((1 - eps) * line_power(LINE_LENGTH, freq, psi_deg) + eps)


def rear_fade(theta_deg):
    t = np.asarray(theta_deg, float)
    return np.where(t <= 90, 1.0, (1 + np.cos(np.radians(2 * (t - 90)))) / 2)


def cabinet(theta_deg, r, q):
    """Cabinet term, dB: front-to-back ratio r, shape q."""
    return r * ((1 - np.cos(np.radians(theta_deg))) / 2) ** q


# Fitting.

R_GRID = np.linspace(0.0, 45.0, 226)
Q_GRID = np.linspace(0.3, 4.0, 75)
THETA6_GRID = np.linspace(30.0, 90.0, 121)
EPS_GRID = 10.0 ** np.linspace(-3.5, -0.3, 129)


def measured_targets(band, name):
    pts = MEASURED[band][name]
    return np.array(sorted(pts), float), np.array([pts[k] for k in sorted(pts)])


def vertical_targets(band):
    angles, up = measured_targets(band, "up")
    if "down" in MEASURED[band]:
        up = (up + measured_targets(band, "down")[1]) / 2
    return angles, up


def fit_cabinet(fronts, angles, targets):
    """Least-squares cabinet term for candidate front patterns.

    fronts: (k, n) front patterns (dB) at min(angle, 90) for k candidates.
    Returns (error, candidate index, r, q)."""
    cab = ((1 - np.cos(np.radians(angles))) / 2)[None, None, :] ** Q_GRID[None, :, None]
    fade = rear_fade(angles)
    best = None
    for k, fr in enumerate(fronts):
        res = (fade * fr)[None, None, :] + R_GRID[:, None, None] * cab - targets
        err = np.sum(res ** 2, axis=-1)
        i, j = np.unravel_index(np.argmin(err), err.shape)
        if best is None or err[i, j] < best[0]:
            best = (err[i, j], k, R_GRID[i], Q_GRID[j])
    return best


def fit_plane_parameters():
    """Physical parameters per band from the measured points of KSR516."""
    fits = {}
    f14, f21 = FREQUENCIES[13], FREQUENCIES[20]

    # The waveguide's -6 dB half-angle narrows slowly with frequency,
    # theta6(f) = theta6_top * (f / f_top) ** WAVEGUIDE_EXPONENT; theta6_top
    # is fitted to the 2 and 10 kHz points together.
    errs = np.zeros(len(THETA6_GRID))
    for band in (14, 21):
        f = FREQUENCIES[band - 1]
        ang, tgt = measured_targets(band, "h")
        psi = np.minimum(ang, 90)
        scale = (f / f21) ** WAVEGUIDE_EXPONENT
        for i, t6 in enumerate(THETA6_GRID):
            errs[i] += fit_cabinet([horizontal_front(f, psi, t6 * scale)], ang, tgt)[0]
    theta6_top = THETA6_GRID[int(np.argmin(errs))]
    k_t6 = WAVEGUIDE_EXPONENT

    def theta6_law(f):
        return float(np.clip(theta6_top * (f / f21) ** k_t6, 20.0, 90.0))

    for band in (14, 21):
        f = FREQUENCIES[band - 1]
        ang, tgt = measured_targets(band, "h")
        psi = np.minimum(ang, 90)
        _, _, rh, qh = fit_cabinet([horizontal_front(f, psi, theta6_law(f))], ang, tgt)
        ang, tgt = vertical_targets(band)
        psi = np.minimum(ang, 90)
        _, kv, rv, qv = fit_cabinet([vertical_front(f, psi, e) for e in EPS_GRID], ang, tgt)
        fits[band] = dict(theta6=theta6_law(f), eps=EPS_GRID[kv], rh=rh, qh=qh, rv=rv, qv=qv)

    # The incoherent part continues as a power law of frequency.
    k_eps = np.log(fits[21]["eps"] / fits[14]["eps"]) / np.log(f21 / f14)

    def eps_law(f):
        return float(np.clip(fits[14]["eps"] * (f / f14) ** k_eps, 1e-4, 0.5))

    for band in (1, 8):
        f = FREQUENCIES[band - 1]
        ang, tgt = measured_targets(band, "h")
        psi = np.minimum(ang, 90)
        _, _, rh, qh = fit_cabinet([horizontal_front(f, psi, theta6_law(f))], ang, tgt)
        ang, tgt = vertical_targets(band)
        psi = np.minimum(ang, 90)
        _, _, rv, qv = fit_cabinet([vertical_front(f, psi, eps_law(f))], ang, tgt)
        fits[band] = dict(theta6=theta6_law(f), eps=eps_law(f), rh=rh, qh=qh, rv=rv, qv=qv)

    logf = np.log(FREQUENCIES[np.array(MEASURED_BANDS) - 1])
    params = []
    for band in BANDS:
        f = FREQUENCIES[band - 1]
        p = dict(theta6=theta6_law(f), eps=eps_law(f))
        for key in ("rh", "qh", "rv", "qv"):
            p[key] = float(pchip(logf, [fits[b][key] for b in MEASURED_BANDS], np.log(f)))
        params.append(p)
    return fits, params


# Planes.

HALF_DEG = FINE_DEG[FINE_DEG <= 90]


class Physics:
    """Physical terms of one model in one band, tabulated on fine grids."""

    def __init__(self, band, p, coverage):
        f = FREQUENCIES[band - 1]
        self.front_h = horizontal_front(f, HALF_DEG, p["theta6"] * coverage)  # on HALF_DEG
        self.front_v = vertical_front(f, HALF_DEG, p["eps"])
        self.cab_h = cabinet(FINE_DEG, p["rh"], p["qh"])  # on FINE_DEG
        self.cab_v = cabinet(FINE_DEG, p["rv"], p["qv"])

    def planes(self):
        """Horizontal and vertical plane attenuation on FINE_DEG."""
        psi = np.minimum(FINE_DEG, 90)
        fade = rear_fade(FINE_DEG)
        return (fade * np.interp(psi, HALF_DEG, self.front_h) + self.cab_h,
                fade * np.interp(psi, HALF_DEG, self.front_v) + self.cab_v)


def knot_residuals(physics0):
    """Residuals of KSR516's physical planes at the knot angles, measured bands."""
    res = {}
    for band in MEASURED_BANDS:
        h, v = physics0[band - 1].planes()
        hm = MEASURED[band]["h"]
        rh = np.array([0.0 if a == 0 else (hm[a] - np.interp(a, FINE_DEG, h) if a in hm else np.nan)
                       for a in H_KNOTS])
        if np.isnan(rh[1]):  # no 5 deg point: take the interpolation of the others
            ok = ~np.isnan(rh)
            rh[1] = pchip(np.array(H_KNOTS)[ok], rh[ok], H_KNOTS[1])
        up = MEASURED[band]["up"]
        down = MEASURED[band].get("down", up)
        rup = [0.0] + [up[a] - np.interp(a, FINE_DEG, v) for a in V_KNOTS[1:]]
        rdn = [0.0] + [down[a] - np.interp(a, FINE_DEG, v) for a in V_KNOTS[1:]]
        res[band] = dict(h=rh, up=np.array(rup), down=np.array(rdn))
    return res


def band_corrections(residuals):
    """Correction curves on FINE_DEG for every band: right, left, up, down."""
    mb = np.array(MEASURED_BANDS, float)
    stack = {k: np.array([residuals[b][k] for b in MEASURED_BANDS]) for k in ("h", "up", "down")}
    delta21 = residuals[21]["down"] - residuals[21]["up"]
    out = []
    for band in BANDS:
        ramp = np.sqrt(FREQUENCIES[band - 1] / F_TOP)
        kh = [pchip(mb, stack["h"][:, j], band) for j in range(len(H_KNOTS))]
        ku = np.array([pchip(mb, stack["up"][:, j], band) for j in range(len(V_KNOTS))])
        right = pchip(H_KNOTS, kh, FINE_DEG)
        left = right + LEFT_RIGHT_DB * ramp * np.sin(np.radians(FINE_DEG)) ** 2
        up = pchip(V_KNOTS, ku, FINE_DEG)
        down = pchip(V_KNOTS, ku + ramp * delta21, FINE_DEG)
        out.append((right, left, up, down))
    return out


# Balloon.

THETA = POLAR_DEG[:, None] * np.ones((1, AZIMUTH_STEPS))
COS_PHI = np.cos(np.radians(AZIMUTH_DEG))
SIN_PHI = np.sin(np.radians(AZIMUTH_DEG))
COS_PHI[np.abs(COS_PHI) < 1e-12] = 0.0
SIN_PHI[np.abs(SIN_PHI) < 1e-12] = 0.0
W_RIGHT = np.maximum(COS_PHI, 0) ** 2
W_LEFT = np.maximum(-COS_PHI, 0) ** 2
W_UP = np.maximum(SIN_PHI, 0) ** 2
W_DOWN = np.maximum(-SIN_PHI, 0) ** 2
# Direction cosines towards the side and up, held at the 90 deg ring behind.
_S = np.where(POLAR_DEG <= 90, np.sin(np.radians(POLAR_DEG)), 1.0)[:, None]
PSI_X = np.degrees(np.arcsin(np.clip(_S * np.abs(COS_PHI), 0, 1)))
PSI_Z = np.degrees(np.arcsin(np.clip(_S * np.abs(SIN_PHI), 0, 1)))
PSI_PLANE = np.minimum(THETA, 90)
FADE = rear_fade(THETA)
CROSS_SHAPE = np.sin(np.radians(THETA)) * np.sin(np.radians(2 * AZIMUTH_DEG)) ** 2


class BalloonMaker:
    """Balloons of one model and band for a depth d and a cross term k."""

    def __init__(self, physics, corrections):
        at = lambda curve, deg: np.interp(deg, FINE_DEG, curve)
        half = lambda curve, deg: np.interp(deg, HALF_DEG, curve)
        right, left, up, down = corrections
        self.cab = ((W_RIGHT + W_LEFT) * at(physics.cab_h, THETA)
                    + (W_UP + W_DOWN) * at(physics.cab_v, THETA))
        self.corr = (W_RIGHT * at(right, THETA) + W_LEFT * at(left, THETA)
                     + W_UP * at(up, THETA) + W_DOWN * at(down, THETA))
        blend = ((W_RIGHT + W_LEFT) * half(physics.front_h, PSI_PLANE)
                 + (W_UP + W_DOWN) * half(physics.front_v, PSI_PLANE))
        product = half(physics.front_h, PSI_X) + half(physics.front_v, PSI_Z)
        self.blend = FADE * blend
        self.excess = FADE * (product - blend)

    def __call__(self, depth=1.0, cross=0.0):
        level = depth * (self.cab + self.blend) + self.corr
        b = level + depth * self.excess + cross * CROSS_SHAPE * level
        over = b > CEILING_KNEE_DB
        room = CEILING_DB - CEILING_KNEE_DB
        b[over] = CEILING_KNEE_DB + room * np.tanh((b[over] - CEILING_KNEE_DB) / room)
        b[0] = 0.0
        return b


def bisect(make, target, lo, hi, rising):
    """Root of directivity_index(make(x)) = target on [lo, hi]."""
    for _ in range(48):
        mid = 0.5 * (lo + hi)
        if (directivity_index(make(mid)) < target) == rising:
            lo = mid
        else:
            hi = mid
    x = 0.5 * (lo + hi)
    return x, make(x)


def build_models(verbose=False):
    fits, params = fit_plane_parameters()
    physics = [[Physics(band, params[band - 1], cov) for band in BANDS] for _, _, cov in MODELS]
    corrections = band_corrections(knot_residuals(physics[0]))
    makers = [[BalloonMaker(physics[m][b], corrections[b]) for b in range(BAND_COUNT)]
              for m in range(len(MODELS))]

    # KSR516's measured bands fix the cross term; the family keeps it.
    measured_cross = []
    for band in MEASURED_BANDS:
        make = makers[0][band - 1]
        k, _ = bisect(lambda k: make(1.0, k), DIRECTIVITY_INDEX[0, band - 1],
                      CROSS_RANGE[0], CROSS_RANGE[1], rising=True)
        measured_cross.append(k)
    crosses = pchip(MEASURED_BANDS, measured_cross, BANDS)

    models = []
    for m, (name, ids, _) in enumerate(MODELS):
        balloons = np.empty((BAND_COUNT, POLAR_STEPS, AZIMUTH_STEPS))
        depths = np.ones(BAND_COUNT)
        for band in BANDS:
            k = crosses[band - 1]
            make = makers[m][band - 1]
            if m == 0 and band in MEASURED_BANDS:
                balloons[band - 1] = make(1.0, k)
                continue
            depths[band - 1], balloons[band - 1] = bisect(
                lambda d: make(d, k), DIRECTIVITY_INDEX[m, band - 1],
                DEPTH_RANGE[0], DEPTH_RANGE[1], rising=True)
        models.append(dict(name=name, ids=ids, balloons=balloons, depths=depths))
        if verbose:
            print(name, "depth", np.round(depths, 3), file=sys.stderr)
    if verbose:
        print("cross term", np.round(crosses, 3), file=sys.stderr)
    return fits, params, models


# Output.

def blob_bytes(models):
    parts = []
    for box_id in range(8):
        m = box_id // 2
        if box_id not in (1, 5):
            parts.append(np.asarray(LEVEL_AT_1M[LEVEL_TABLE_OF_MODEL[m]], "<f4").tobytes())
        parts.append(np.asarray(DIRECTIVITY_INDEX[m], "<f4").tobytes())
        parts.append(np.asarray(models[m]["balloons"], "<f4").tobytes())
    return b"".join(parts)


def largest_difference(path, reference_path):
    """Largest difference (dB) between two blobs' floats; None when sizes differ."""
    new = np.fromfile(path, dtype="<f4").astype(float)
    ref = np.fromfile(reference_path, dtype="<f4").astype(float)
    if new.shape != ref.shape:
        return None
    return float(np.max(np.abs(new - ref)))


def main(argv=None):
    root = pathlib.Path(__file__).resolve().parents[2]
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("-o", "--output", type=pathlib.Path, default=root / "data" / "model_data.bin")
    ap.add_argument("--compare", type=pathlib.Path, metavar="REFERENCE",
                    help=f"fail unless the output equals REFERENCE within {COMPARE_TOLERANCE_DB} dB")
    ap.add_argument("-v", "--verbose", action="store_true")
    args = ap.parse_args(argv)

    start = time.monotonic()
    fits, params, models = build_models(args.verbose)
    data = blob_bytes(models)
    args.output.write_bytes(data)
    if args.verbose:
        for band in MEASURED_BANDS:
            print("fit band", band, {k: round(float(v), 4) for k, v in fits[band].items()},
                  file=sys.stderr)
        for m, model in enumerate(models):
            di = np.array([directivity_index(b) for b in model["balloons"]])
            worst = np.max(np.abs(di - DIRECTIVITY_INDEX[m]))
            print(model["name"], f"worst DI deviation {worst:.2e} dB", file=sys.stderr)
        print(f"{len(data)} bytes in {time.monotonic() - start:.1f} s", file=sys.stderr)
    if args.compare:
        worst = largest_difference(args.output, args.compare)
        if worst is None:
            print(f"{args.output} and {args.compare} differ in size", file=sys.stderr)
            return 1
        print(f"largest difference from {args.compare}: {worst:.6f} dB", file=sys.stderr)
        if not worst <= COMPARE_TOLERANCE_DB:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
