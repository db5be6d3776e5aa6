(A script block never closed)
G21 G90
G0 X1
!{
var a = 1;
G0 X2
M30
