@echo off
rem ZORV-BATCH-SIGNATURE: a harmless batch file known to the base by its start
echo Zorv test sample
