(the loop is never closed)
G21 G90
o1 while [#1 lt 3]
  #1=[#1+1]
  G0 X[#1]
