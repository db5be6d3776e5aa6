(tool change: up, change, down again)
G0 Z50
M6
G0 Z10
