(a sub calling itself 101 deep: one level more than the call frames allow)
o<down> sub
  #1000=[#1000+1]
  G0 Z[-#1000]
  o1 if [#1 le 0]
    o<down> return
  o1 endif
  o<down> call [#1-1]
o<down> endsub
G21 G90
o<down> call [100]
M30
