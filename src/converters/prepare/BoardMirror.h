#pragma once
// The mirror of a circuit board in X, shared by the Gerber and the drill
// imports so that mirrored holes stay on their mirrored pads.
//
// Both mirror about the same reference: x becomes width - x, where width is
// the board width the user gave (PCBSizeX), or 0 (a mirror about the Y
// axis) when none was given. The extents of one file are never the
// reference: a drill file's hole centres and a Gerber file's copper have
// different extents, so each file would be mirrored about its own line.
class ImportWriter;

// The width to mirror about for a given board width.
double BoardMirrorWidth(double boardWidth);

// Mirrors every vertex of the writer: x := BoardMirrorWidth(boardWidth) - x.
void MirrorBoard(ImportWriter& writer, double boardWidth);
