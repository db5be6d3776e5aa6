%
(Sample part, pocket 20 x 10)
N10 G21 G90 G17
N20 T1 M6
N30 S12000 M3
#<depth> = -1.5
G0 X0 Y0 Z5
G1 Z#<depth> F300
G1 X20 Y0
G1 X20 Y10 (edge)
G2 X10 Y10 I-5 J0
G1 X0 Y10 ; back
/G1 X0 Y0
X10(text)
o100 sub
G1 X[#1 + 2] Y[atan[1]/[2]]
o100 endsub
M5
M30
%
