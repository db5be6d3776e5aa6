(an error inside a sub names the sub's own line and the call)
o<edge> sub
  G1 X[#1] F600
  G1 Y[#1 / #2]
o<edge> endsub
G21 G90 G94
o<edge> call [2] [4]
o<edge> call [3] [0]
G0 X0
M30
