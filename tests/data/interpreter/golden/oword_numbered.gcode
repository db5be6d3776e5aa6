(Numbered programs: M98 with L, M99 with P, G65 with arguments)
G21 G90
M98 P100 L3
G0 Y[#100]
M98 P200
G0 X-1 (passed over: the return seeks N30)
N30 G0 Z[#101]
G65 P300 X4 Y5 Z6
G0 X[#24] Y[#25] Z[#26]
M30
O100
#100=[#100+1]
G0 X[#100*10]
M99
O200
#101=7
M99 P30
O300
G0 X[#24*#26] Y[#25]
M99
