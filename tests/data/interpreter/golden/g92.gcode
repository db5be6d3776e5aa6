(G92 work offsets, an incremental move after the offset, G92.1 and G53)
G21 G90 G94
G0 X100 Y0 Z0
G92 X0
G0 X10
G91 G0 X5
G90 G92.1
G0 X10
G53 G0 X50
G10 L9 X0 Y2.5
M30
