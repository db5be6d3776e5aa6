(a failing line reads as UTF-8, as its comments do)
G21 G90 G94 F600
G1 X1 (Schräge Kante)
G1 X[1/0] (Schräge Kante)
M30
