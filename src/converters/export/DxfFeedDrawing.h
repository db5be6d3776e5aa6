#pragma once
// The DXF drawing of a program's feed moves (version AC1009, DXF R12): the
// header, the tables (layers "0", "Feed" and "Traverse"), the three standard
// blocks and one 3D POLYLINE on layer "Feed" for each run of consecutive feed
// moves, with a VERTEX per point from the run's start to its end. Traverses
// end a run and are not drawn. A run none of whose points is fully known
// writes nothing, so no polyline without vertices appears.
#include "converters/export/ExportFile.h"
#include "core/AxisVector.h"

#include <memory>

class DL_Dxf;
class DxfStreamWriter;

class DxfFeedDrawing {
public:
    DxfFeedDrawing();
    ~DxfFeedDrawing();
    DxfFeedDrawing(const DxfFeedDrawing&) = delete;
    DxfFeedDrawing& operator=(const DxfFeedDrawing&) = delete;

    // Starts the drawing on an open export file: the writer and everything
    // up to the opened ENTITIES section. False when the library does not
    // take the output version.
    bool Begin(ExportFile& file);
    // One tool-path point: kind 2 the end of a traverse, 3 to 6 the end of a
    // feed move (line, arc chord, synchronised, probe).
    void AddPoint(const double position[kAxisCount], int kind);
    // Closes the open polyline, the ENTITIES section and the file ("EOF").
    void End();

    void WriteDxfHeader();
    void BeginPolyline();
    void WriteVertex();
    void EndPolyline();

private:
    bool StoredPointKnown() const;

    std::unique_ptr<DL_Dxf> dxf;
    std::unique_ptr<DxfStreamWriter> writer;
    bool polylineOpen = false;    // a run of feed moves is going on
    bool polylineWritten = false; // its POLYLINE entity is in the file
    bool vertexPending = false;   // the stored point ends the run's last segment
    double stored[kAxisCount];    // the last point; NaN until the first arrives
};
