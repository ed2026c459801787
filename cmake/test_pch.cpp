// The precompiled header donor of the test programs (cmake/kmo.cmake):
// the headers come in ahead of this file; it needs only a program entry.
int main() {
    return 0;
}
