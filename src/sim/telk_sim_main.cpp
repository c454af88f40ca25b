// telk-sim: the simulated drive on a pseudo-terminal.
int main() { return 0; }
