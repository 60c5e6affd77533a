// A program that carries the version marker and reports how it was started: its working
// folder, then its arguments, one per line, into the file that VEX_RESTART_PROBE_OUT
// names. The file appears whole (written aside, then renamed).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    const char* out = std::getenv("VEX_RESTART_PROBE_OUT");
    if (!out)
        return 2;
    std::string text;
    char folder[4096];
    if (!getcwd(folder, sizeof folder))
        return 3;
    text += folder;
    text += '\n';
    for (int i = 1; i < argc; ++i) {
        text += argv[i];
        text += '\n';
    }
    const std::string aside = std::string(out) + ".part";
    std::FILE* file = std::fopen(aside.c_str(), "wb");
    if (!file)
        return 4;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written)
        return 5;
    return std::rename(aside.c_str(), out) == 0 ? 0 : 6;
}
