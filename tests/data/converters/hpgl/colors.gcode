%
G17
G90
G21
G00 Z5.0
M03 S24000.0
;  Layer: Pen: 1
;  Feed Speed: 1500.0000
;  Plunge Speed: 100.0000
;  Safe Height: 5.0000
;  Start Height: 0.0000
;  Cut Height: 0.0000
;  Tool Number: 1
G00 X-2.5 Y-2.5
G00 Z0.0
G01 X2.5 F1500.0
G01 Y2.5
G01 X-2.5
G01 Y-2.5
G00 Z5.0
;  Layer: Pen: 2
;  Feed Speed: 1500.0000
;  Plunge Speed: 100.0000
;  Safe Height: 5.0000
;  Start Height: 0.0000
;  Cut Height: 0.0000
;  Tool Number: 2
G00 X-5.0 Y-5.0
G00 Z0.0
G01 X5.0
G01 Y5.0
G01 X-5.0
G01 Y-5.0
G00 Z5.0
;  Layer: Pen: 3
;  Feed Speed: 1500.0000
;  Plunge Speed: 100.0000
;  Safe Height: 5.0000
;  Start Height: 0.0000
;  Cut Height: 0.0000
;  Tool Number: 3
G00 X-7.5 Y-7.5
G00 Z0.0
G01 X7.5
G01 Y7.5
G01 X-7.5
G01 Y-7.5
G00 Z5.0
;  Layer: Pen: 4
;  Feed Speed: 1500.0000
;  Plunge Speed: 100.0000
;  Safe Height: 5.0000
;  Start Height: 0.0000
;  Cut Height: 0.0000
;  Tool Number: 4
G00 X-10.0 Y-10.0
G00 Z0.0
G01 X10.0
G01 Y10.0
G01 X-10.0
G01 Y-10.0
G00 Z5.0
;  Layer: Pen: 5
;  Feed Speed: 1500.0000
;  Plunge Speed: 100.0000
;  Safe Height: 5.0000
;  Start Height: 0.0000
;  Cut Height: 0.0000
;  Tool Number: 5
G00 X-12.5 Y-12.5
G00 Z0.0
G01 X12.5
G01 Y12.5
G01 X-12.5
G01 Y-12.5
G00 Z5.0
;  Layer: Pen: 6
;  Feed Speed: 1500.0000
;  Plunge Speed: 100.0000
;  Safe Height: 5.0000
;  Start Height: 0.0000
;  Cut Height: 0.0000
;  Tool Number: 6
G00 X-15.0 Y-15.0
G00 Z0.0
G01 X15.0
G01 Y15.0
G01 X-15.0
G01 Y-15.0
G00 Z5.0
;  Layer: Pen: 7
;  Feed Speed: 1500.0000
;  Plunge Speed: 100.0000
;  Safe Height: 5.0000
;  Start Height: 0.0000
;  Cut Height: 0.0000
;  Tool Number: 7
G00 X-17.5 Y-17.5
G00 Z0.0
G01 X17.5
G01 Y17.5
G01 X-17.5
G01 Y-17.5
G00 Z5.0
M05
%
