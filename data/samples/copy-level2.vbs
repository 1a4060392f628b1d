' fso.Copy backup.vbs -- the marker pair of the most suspicious level only
WScript.Echo "Zorv test sample"
