@echo off
echo This harmless sample only prints the words: format a: b:
