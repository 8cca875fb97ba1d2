// An empty program, linked with the whole of one layer library (kelu_link_alone).
int main() { return 0; }
