' .RegWrite \SOFTWARE\Microsoft\Windows\CurrentVersion\Run
' Harmless sample: the two markers above sit in one comment line.
WScript.Echo "Zorv test sample"
