// Gives the tests' precompiled headers a translation unit to be built with.
int main() {
    return 0;
}
