G17
G90
G20
G00 Z1.0
M03
;  Layer: Inch
;  Feed Speed: 10.0000
;  Plunge Speed: 1.0000
;  Safe Height: 1.0000
;  Start Height: 0.0000
;  Cut Height: -0.1000
;  Tool Diameter: 0.1250 in
G00 X0.0 Y0.0
G00 Z0.0
G01 Z-0.1 F1.0
G01 X1.0 F10.0
G01 Y1.0
G03 X0.0 Y1.0 I-0.5 J-0.375
G01 Z0.0
G00 Z1.0
M05
