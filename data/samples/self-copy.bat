@echo off
echo The name virus.bat appears here only as text.
