(A loop of 150 passes runs to its end: no loop limit unless one is asked for)
G21 G90
#1=0
o1 while [#1 lt 150]
  #1=[#1+1]
  G0 X[#1]
o1 endwhile
G0 Y[#1]
M30
