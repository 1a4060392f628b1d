@echo off
echo deltree is only printed here
