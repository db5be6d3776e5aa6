G21 G90
o1 repeat [3]
  G0 X1
  o1 break
o1 endrepeat
