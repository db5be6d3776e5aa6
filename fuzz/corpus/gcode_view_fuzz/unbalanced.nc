!{
print(1);
  !}
#<a
(open
]]]X,5
