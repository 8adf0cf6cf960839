// zormos: plots MOS forecast bulletins.
#include <cstdio>

int main(int, char**) {
    std::printf("zormos\n");
    return 0;
}
