"""The end-to-end harness: desktops as fixtures, the hands and eyes of each
desktop behind one interface, the programs under test, and one clean-up path
for every process a test starts."""
