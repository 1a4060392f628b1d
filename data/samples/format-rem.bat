REM format a: b: -- in a block that starts with REM, so it is not reported
echo Zorv test sample
