(A script writes a system parameter in the program's units, as a program line does)
G20 G90
!Program.SetNamedParam('_home1_x', 1);
#<_home1_y> = 2
G0 X0.5 Y0.5
G28
M30
