(G43 with an H that names no tool is refused, not taken as a zero offset)
G21 G90
G0 X1
G43 H301
G0 Z-5
M30
