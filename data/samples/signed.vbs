' ZORV-VBS-SIGNATURE: a harmless script known to the base by its start
WScript.Echo "Zorv test sample"
