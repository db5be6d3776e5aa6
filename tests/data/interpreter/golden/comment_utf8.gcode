(comments written in UTF-8 read as the characters they spell)
(print, ü=1)
(msg,Température 20°C)
M30
