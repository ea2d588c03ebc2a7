// Gives the programs' precompiled wx headers a translation unit to be built with.
int main() {
    return 0;
}
