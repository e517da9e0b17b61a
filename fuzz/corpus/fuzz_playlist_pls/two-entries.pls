[playlist]
NumberOfEntries=2
File1=https://a.example/live
Title1=First
Length1=-1
File2=high/stream
Title2=Second
Version=2
