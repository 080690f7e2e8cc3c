#include <cstdio>

int main()
{
    std::fprintf(stderr, "volantrix: the simulator is not built yet\n");
    return 1;
}
