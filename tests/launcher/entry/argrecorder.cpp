// Stand-in program for restart tests: writes its arguments, one per line, to the file named
// by ENTRY_ARG_RECORD.
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    const char *target = std::getenv("ENTRY_ARG_RECORD");
    if (!target)
        return 2;
    std::FILE *out = std::fopen(target, "w");
    if (!out)
        return 3;
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return 0;
}
