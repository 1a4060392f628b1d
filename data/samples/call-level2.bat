@rem call %0 -- reported at the most suspicious level only
echo Zorv test sample
