(A while loop of 200000 passes computing with sine, cosine and modulo on)
(numbered and named parameters, one G1 move a pass)
G21 G90 G17 G94 F1000
#1 = 0
#<radius> = 50
o100 while [#1 LT 200000]
  #<angle> = [#1 MOD 360]
  #2 = [#<radius> * COS[#<angle>] + [#1 MOD 7]]
  #3 = [#<radius> * SIN[#<angle>] - [#1 MOD 11] * 0.5]
  G1 X#2 Y#3 Z[-1 - [#1 MOD 3] * 0.1]
  #1 = [#1 + 1]
o100 endwhile
M2
