(A tool number beyond the int range is refused, not taken for tool 0)
G21 G90
G0 X1
T2147483648 M6
G0 X2
M30
