G17
G90
G21
G00 Z20.0
;  Layer: Drill
;  Feed Speed: 1000.0000
;  Plunge Speed: 100.0000
;  Safe Height: 20.0000
;  Start Height: 0.0000
;  Cut Height: -3.0000
;  Tool Number: 1
;  Tool Diameter: 1.0000 mm
M00
T1 M06
G43 H1
M08
M03 S18000.0
G00 X0.0 Y0.0
G00 Z0.0
G01 Z-3.0 F100.0
G01 X5.0 F1000.0
G01 Z0.0
G00 Z20.0
M05
M09
G49
;  Layer: Mill
;  Feed Speed: 1000.0000
;  Plunge Speed: 100.0000
;  Safe Height: 20.0000
;  Start Height: 0.0000
;  Cut Height: -3.0000
;  Tool Number: 2
;  Tool Diameter: 3.0000 mm
M00
T2 M06
G43 H2
M08
M03
G00 X10.0 Y0.0
G00 Z0.0
G01 Z-3.0 F100.0
G01 X15.0 F1000.0
G01 Z0.0
G00 Z20.0
G00 X20.0
G00 Z0.0
G01 Z-3.0 F100.0
G01 X25.0 F1000.0
G01 Z0.0
G00 Z20.0
M05
M09
G49
;  Layer: Engrave
;  Feed Speed: 1000.0000
;  Plunge Speed: 100.0000
;  Safe Height: 20.0000
;  Start Height: 0.0000
;  Cut Height: -3.0000
M00
T0 M06
M08
M03
G00 X30.0 Y0.0
G00 Z0.0
G01 Z-3.0 F100.0
G01 X35.0 F1000.0
G01 Z0.0
G00 Z20.0
M05
M09
;  Layer: Any
;  Feed Speed: 1000.0000
;  Plunge Speed: 100.0000
;  Safe Height: 20.0000
;  Start Height: 0.0000
;  Cut Height: -3.0000
M00
T0 M06
M08
M03
G00 X40.0 Y0.0
G00 Z0.0
G01 Z-3.0 F100.0
G01 X45.0 F1000.0
G01 Z0.0
G00 Z20.0
M05
M09
