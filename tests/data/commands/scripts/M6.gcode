#<spindle> = #<_spindle> ;store spindle state
M5; stop spindle
(msgdlg,Change tool #<_current_tool,0> to #<_selected_tool,0>)
M6; toolchange
#<_spindle> = #<spindle> ;restore spindle state
