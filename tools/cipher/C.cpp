// Placeholder until the cipher commands are built.
int main() { return 1; }
