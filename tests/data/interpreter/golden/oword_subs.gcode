(Subs with arguments, nested calls and return values)
G21 G90 G94 F600
#1=3 #2=4
o<corner> sub
  (#1 radius, #2 angle in degrees)
  G1 X[#1*COS[#2]] Y[#1*SIN[#2]]
o<corner> endsub [#2]
o<ring> sub
  (#1 radius, #2 corners; back to the first corner at the end)
  #3=0
  o1 while [#3 le #2]
    o<corner> call [#1] [360*#3/#2]
    #3=[#3+1]
  o1 endwhile
o<ring> endsub [#3]
o<square> sub
  o<ring> call [#1] [4]
  G0 Z[#0]
o<square> endsub [#0*10]
G0 X10 Y0 Z0
o<ring> call [10] [6]
G0 Z[#0]
o<square> call [5]
G0 Z[#0]
G0 X[#1] Y[#2]
M30
