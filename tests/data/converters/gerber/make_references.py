#!/usr/bin/python3
"""Makes the reference data of the Gerber import tests from KiCad's demo boards.

Run once, by hand, on a Debian machine with kicad, kicad-demos, gerbv,
python3-shapely, python3-numpy and python3-pil installed (none of them is
needed by the tests):

    /usr/bin/python3 make_references.py OUTPUT_FOLDER

For each board it writes
  <board>.gbr            the front copper layer plotted by KiCad (RS-274X with
                         X2 attributes, aperture macros and regions)
  <board>.window         the raster window: x0 y0 (mm, lower left), width and
                         height in pixels, pixels per mm
  <board>.gerbv.png      gerbv's PNG export of the Gerber file in that window
  <board>.gerbv.pbm      the same image as a plain bitmap (1 = copper), what the
                         tests read
  <board>.shapes.pbm     the copper of KiCad's own item shapes (united with
                         shapely) rasterised in the same window, a cross-check
                         of gerbv's image (the script prints how far they
                         differ; gerbv 2.9.6 fills custom_pads_test wrongly,
                         so the tests use no raster of that board)
  <board>.keepout.txt    the copper of the board (from KiCad's own item shapes,
                         united with shapely) grown by the tool radius less a
                         margin: no isolation contour point may lie inside
  <board>.reach.txt      the copper grown by the tool radius plus a margin:
                         isolation contour points lie inside it, bar corners
Polygon files hold one ring per block: a line "ring <n>" and n lines "x y" in
millimetres (Gerber coordinates); rings are filled even-odd.
"""
import math
import os
import subprocess
import sys

import numpy as np
import pcbnew
from PIL import Image, ImageDraw
from shapely.geometry import LineString, Point, Polygon
from shapely.ops import unary_union
from shapely.validation import make_valid

BOARDS = ["pic_programmer", "custom_pads_test", "test_pads_inside_pads"]
DEMOS = "/usr/share/kicad/demos"
PIXELS_PER_MM = 10            # 254 dpi
TOOL_RADIUS = 0.1             # a 0.2 mm isolation tool
MARGIN = 0.015                # chord tolerance of both sides, with room


def plot_front_copper(board, folder, name):
    controller = pcbnew.PLOT_CONTROLLER(board)
    options = controller.GetPlotOptions()
    options.SetOutputDirectory(folder)
    options.SetFormat(pcbnew.PLOT_FORMAT_GERBER)
    options.SetUseGerberX2format(True)
    options.SetIncludeGerberNetlistInfo(True)
    options.SetUseGerberProtelExtensions(False)
    options.SetUseAuxOrigin(False)
    options.SetPlotFrameRef(False)
    options.SetDrillMarksType(0)
    options.SetScale(1)
    options.SetMirror(False)
    controller.SetLayer(pcbnew.F_Cu)
    controller.OpenPlotfile(name, pcbnew.PLOT_FORMAT_GERBER, "front copper")
    controller.PlotLayer()
    path = controller.GetPlotFileName()
    controller.ClosePlot()
    return path


def polygons_of(poly_set):
    """SHAPE_POLY_SET to shapely polygons; KiCad's y runs down, Gerber's up."""
    result = []
    for i in range(poly_set.OutlineCount()):
        def ring(chain):
            return [(chain.CPoint(j).x / 1e6, -chain.CPoint(j).y / 1e6) for j in range(chain.PointCount())]
        outline = ring(poly_set.Outline(i))
        holes = [ring(poly_set.CHole(i, h)) for h in range(poly_set.HoleCount(i))]
        if len(outline) >= 3:
            result.append(make_valid(Polygon(outline, holes)))
    return result


def mm(point):
    """A KiCad point (nm, y down) in Gerber millimetres (y up)."""
    return (point[0] / 1e6, -point[1] / 1e6)


def stroke(points, width):
    """Round-ended strokes of the given width through consecutive point pairs."""
    return [LineString([mm(points[i]), mm(points[i + 1])]).buffer(width / 2e6, resolution=32)
            for i in range(0, len(points) - 1, 2)]


def front_copper(board):
    shapes = []
    for track in board.GetTracks():
        if not track.IsOnLayer(pcbnew.F_Cu):
            continue
        if track.GetClass() == "PCB_VIA":
            shapes.append(Point(mm(track.GetPosition())).buffer(track.GetWidth() / 2e6, resolution=32))
        elif track.GetClass() == "PCB_TRACK":
            shapes += stroke([track.GetStart(), track.GetEnd()], track.GetWidth())
        else:
            raise SystemExit("no shape for " + track.GetClass())
    for footprint in board.GetFootprints():
        for pad in footprint.Pads():
            if pad.IsOnLayer(pcbnew.F_Cu):
                shapes += polygons_of(pad.GetEffectivePolygon())
        if any(item.GetLayer() == pcbnew.F_Cu for item in footprint.GraphicalItems()):
            raise SystemExit("no shape for footprint graphics on the copper layer")
    for item in board.GetDrawings():
        if item.GetLayer() != pcbnew.F_Cu:
            continue
        if item.GetClass() != "PTEXT":
            raise SystemExit("no shape for " + item.GetClass())
        shapes += stroke(item.TransformToSegmentList(), item.GetEffectiveTextPenWidth())
    for zone in board.Zones():
        if zone.IsOnLayer(pcbnew.F_Cu):
            shapes += polygons_of(zone.GetFilledPolysList(pcbnew.F_Cu))
    return unary_union(shapes)


def write_rings(path, geometry):
    polygons = [geometry] if geometry.geom_type == "Polygon" else list(geometry.geoms)
    with open(path, "w") as out:
        for polygon in polygons:
            for ring in [polygon.exterior] + list(polygon.interiors):
                coords = list(ring.coords)[:-1]
                out.write("ring %d\n" % len(coords))
                for x, y in coords:
                    out.write("%.4f %.4f\n" % (x, y))


def main():
    folder = os.path.abspath(sys.argv[1])
    os.makedirs(folder, exist_ok=True)
    for name in BOARDS:
        board = pcbnew.LoadBoard(os.path.join(DEMOS, name, name + ".kicad_pcb"))
        pcbnew.ZONE_FILLER(board).Fill(board.Zones())
        plotted = plot_front_copper(board, folder, name)
        gerber = os.path.join(folder, name + ".gbr")
        os.replace(plotted, gerber)

        copper = front_copper(board)
        # The window: the copper's extents, widened to whole hundredths of
        # an inch (gerbv takes the origin and size in inches).
        minx, miny, maxx, maxy = copper.bounds
        inch = 25.4
        x0 = math.floor((minx - 1) / inch * 100) / 100
        y0 = math.floor((miny - 1) / inch * 100) / 100
        w = math.ceil((maxx - minx + 2) / inch * 100) / 100
        h = math.ceil((maxy - miny + 2) / inch * 100) / 100
        png = os.path.join(folder, name + ".gerbv.png")
        subprocess.run(["gerbv", "-x", "png", "-D", str(int(PIXELS_PER_MM * inch)), "-B", "0",
                        "-O", "%.2fx%.2f" % (x0, y0), "-W", "%.2fx%.2f" % (w, h),
                        "-b", "#000000", "-f", "#FFFFFFFF", "-o", png, gerber], check=True)
        image = np.array(Image.open(png).convert("L")) > 127
        rows, cols = image.shape
        with open(os.path.join(folder, name + ".window"), "w") as out:
            out.write("%.4f %.4f %d %d %d\n" % (x0 * inch, y0 * inch, cols, rows, PIXELS_PER_MM))
        with open(os.path.join(folder, name + ".gerbv.pbm"), "wb") as out:
            out.write(b"P4\n%d %d\n" % (cols, rows))
            out.write(np.packbits(image, axis=1).tobytes())

        shapes = Image.new("L", (cols, rows), 0)
        draw = ImageDraw.Draw(shapes)
        to_pixels = lambda ring: [((x - x0 * inch) * PIXELS_PER_MM - 0.5, rows - (y - y0 * inch) * PIXELS_PER_MM - 0.5)
                                  for x, y in ring.coords]
        for polygon in [copper] if copper.geom_type == "Polygon" else list(copper.geoms):
            draw.polygon(to_pixels(polygon.exterior), fill=255)
            for hole in polygon.interiors:
                draw.polygon(to_pixels(hole), fill=0)
        with open(os.path.join(folder, name + ".shapes.pbm"), "wb") as out:
            out.write(b"P4\n%d %d\n" % (cols, rows))
            out.write(np.packbits(np.array(shapes) > 127, axis=1).tobytes())

        # gerbv's rendering against KiCad's own shapes, as a check of both.
        from shapely.prepared import prep
        prepared = prep(copper)
        step = 4
        differ = total = 0
        for r in range(0, rows, step):
            for c in range(0, cols, step):
                x = x0 * inch + (c + 0.5) / PIXELS_PER_MM
                y = y0 * inch + (rows - r - 0.5) / PIXELS_PER_MM
                total += 1
                differ += prepared.contains(Point(x, y)) != image[r, c]
        print("%s: %d x %d px, gerbv vs shapes differ in %.4f of sampled pixels"
              % (name, cols, rows, differ / total))

        write_rings(os.path.join(folder, name + ".keepout.txt"),
                    copper.buffer(TOOL_RADIUS - MARGIN, join_style=2).simplify(0.001))
        write_rings(os.path.join(folder, name + ".reach.txt"),
                    copper.buffer(TOOL_RADIUS + MARGIN, join_style=1).simplify(0.001))


main()
