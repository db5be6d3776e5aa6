(endsub without the sub's O-number is refused at its line)
G21 G90 G94 F600
o100 sub
  G1 X1
endsub
o100 call
M30
