(G12 and G13: plain circle, circle with arc lead-in and lead-out, pocket)
G21 G90 G17 G94 F400
G0 X50 Y50 Z0
G12 I5
G13 I0 J4 H1
G12 I10 P2 Q4
M30
