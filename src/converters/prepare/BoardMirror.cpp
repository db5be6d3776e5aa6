/*
 * Hands the writer one mirror width, with a NaN, infinite, zero or negative board width replaced
 * by 0.
 */
#include "converters/prepare/BoardMirror.h"

#include "converters/writer/ImportWriter.h"

#include <cmath>

double BoardMirrorWidth(double boardWidth)
{
    return std::isfinite(boardWidth) && boardWidth > 0.0 ? boardWidth : 0.0;
}

void MirrorBoard(ImportWriter& writer, double boardWidth)
{
    writer.MirrorX(BoardMirrorWidth(boardWidth));
}
