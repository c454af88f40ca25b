// Wiring: options, the real platform services, and the program.
int main() { return 0; }
