// Anchor for the shared precompiled header of the programs.
int main() { return 0; }
