// A program of ours that calls nothing of the base library: it must still carry the version.
int main() {
    return 0;
}
