G0 X[#<_lastm_p>*10] Y[#<_lastm_q>*10] Z[#<_lastm_r>]
