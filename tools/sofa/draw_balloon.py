#!/usr/bin/python3
"""Draws a box's directivity from a SOFA file alone (FreeFieldDirectivityTF):
the balloon of one band in 3-D and the horizontal and vertical cuts of a few
bands. Reads only the file's ReceiverPosition (spherical, degrees), N and
Data.Real; nothing of the program that wrote it.

    draw_balloon.py FILE.sofa OUT.png [--band HZ] [--range DB]
"""

import argparse

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import netCDF4  # noqa: E402
import numpy  # noqa: E402

P0 = 20e-6


def unit_vectors(azimuth, elevation):
    a, e = numpy.radians(azimuth), numpy.radians(elevation)
    return numpy.stack([numpy.cos(e) * numpy.cos(a), numpy.cos(e) * numpy.sin(a), numpy.sin(e)], axis=-1)


def nearest(receivers, directions):
    """Index of the receiver nearest each direction (largest dot product)."""
    return numpy.argmax(directions.reshape(-1, 3) @ receivers.T, axis=1).reshape(directions.shape[:-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sofa")
    parser.add_argument("png")
    parser.add_argument("--band", type=float, default=2000.0, help="the band nearest this frequency, Hz")
    parser.add_argument("--range", type=float, default=30.0, help="dB below the loudest direction drawn")
    args = parser.parse_args()

    with netCDF4.Dataset(args.sofa) as f:
        if f.SOFAConventions != "FreeFieldDirectivityTF":
            raise SystemExit("%s: expected FreeFieldDirectivityTF, got %s" % (args.sofa, f.SOFAConventions))
        position = numpy.array(f["ReceiverPosition"][:])
        if f["ReceiverPosition"].Type != "spherical":
            raise SystemExit("expected spherical receiver positions")
        frequencies = numpy.array(f["N"][:])
        levels = 20 * numpy.log10(numpy.array(f["Data.Real"][0]) / P0)  # R x N, dB SPL at 1 m
        title = f.Title

    receivers = unit_vectors(position[:, 0], position[:, 1])
    band = int(numpy.argmin(numpy.abs(frequencies - args.band)))

    figure = plt.figure(figsize=(15, 6.5))
    figure.suptitle(title + "\n(drawn from the SOFA file alone)", fontsize=11)

    # The balloon: radius = level above the floor of the drawn range.
    az = numpy.linspace(-180, 180, 145)
    el = numpy.linspace(-90, 90, 73)
    grid_az, grid_el = numpy.meshgrid(az, el)
    directions = unit_vectors(grid_az, grid_el)
    values = levels[nearest(receivers, directions), band]
    top = levels[:, band].max()
    radius = numpy.clip(values - (top - args.range), 0.0, None) / args.range
    ax = figure.add_axes([0.0, 0.02, 0.45, 0.86], projection="3d")
    colours = plt.cm.viridis(radius)
    ax.plot_surface(radius * directions[..., 0], radius * directions[..., 1], radius * directions[..., 2],
                    facecolors=colours, rstride=1, cstride=1, linewidth=0, antialiased=False, shade=False)
    ax.set_xlabel("x: front")
    ax.set_ylabel("y: left")
    ax.set_zlabel("z: up")
    for setter in (ax.set_xlim, ax.set_ylim, ax.set_zlim):
        setter(-1, 1)
    ax.set_box_aspect((1, 1, 1))
    ax.view_init(elev=25, azim=35)
    ax.set_title("%.0f Hz: radius = level within %.0f dB of %.1f dB SPL at 1 m" % (frequencies[band], args.range, top),
                 fontsize=9)

    # Cuts: the horizontal plane (elevation 0) and the vertical plane through
    # the front (azimuth 0 and 180), for a few bands.
    angles = numpy.radians(numpy.arange(0, 361, 1.0))
    horizontal = unit_vectors(numpy.degrees(angles), numpy.zeros_like(angles))
    vertical = numpy.stack([numpy.cos(angles), numpy.zeros_like(angles), numpy.sin(angles)], axis=-1)
    for column, (cut, name) in enumerate(((horizontal, "horizontal (angle = azimuth, 90 left)"),
                                          (vertical, "vertical (angle up from the front, 90 up)"))):
        ax = figure.add_axes([0.47 + 0.26 * column, 0.2, 0.22, 0.6], projection="polar")
        ax.set_rlabel_position(200)
        indices = nearest(receivers, cut)
        for hz in (250, 1000, 4000, 10000):
            b = int(numpy.argmin(numpy.abs(frequencies - hz)))
            relative = levels[indices, b] - levels[:, b].max()
            ax.plot(angles, numpy.clip(relative, -40, 0), label="%.0f Hz" % frequencies[b])
        ax.set_ylim(-40, 0)
        ax.set_yticks([-30, -20, -10, 0])
        ax.set_title(name, fontsize=9)
        if column == 1:
            ax.legend(loc="upper center", bbox_to_anchor=(-0.15, -0.08), ncol=4, fontsize=8,
                      title="dB relative to the band's loudest direction", title_fontsize=8)
    figure.savefig(args.png, dpi=90)


if __name__ == "__main__":
    main()
