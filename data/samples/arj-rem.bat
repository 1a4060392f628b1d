@rem arj x %0 -- an archive unpacked from the batch file itself
echo Zorv test sample
