(Polar words under G16: the plane's first axis word is the distance, the second the angle)
G21 G17 G90 G94 F600
G0 X5 Y5
G91 G16
G1 X10 Y90
G90
G1 X10 Y45
G3 X10 Y180 I-7.0710678 J-7.0710678
G15
G1 X3 Y4
M30
