#include <cstdio>
int main() { std::puts("orvent-arm: start-up is not built yet"); return 0; }
