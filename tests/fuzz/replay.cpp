// Runs a fuzz target's entry function over saved inputs without libFuzzer,
// for the native tests: each argument is an input file or a folder of them.
// Each input sits in a block of exactly its size. A crash fails the run, and
// so does finding no input at all.
#include <dirent.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <string>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb);

static const char* s_pszCurrent = "";

// names the input that broke the target, then dies as it would have
static void SayWhich()
{
    const char* apsz[] = { "replay: failed on ", s_pszCurrent, "\n" };
    for (const char* psz : apsz)
        if (write(2, psz, strlen(psz)) < 0) break;
}

static void OnAbort(int nSignal)
{
    SayWhich();
    signal(nSignal, SIG_DFL);
    raise(nSignal);
}

static bool ReadFile(const std::string& path, std::vector<uint8_t>* pab)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) pab->insert(pab->end(), buf, buf + n);
    bool bOk = !ferror(f);
    fclose(f);
    return bOk;
}

int main(int argc, char** argv)
{
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; i++) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 2;
        }
        if (!S_ISDIR(st.st_mode)) {
            inputs.push_back(argv[i]);
            continue;
        }
        DIR* d = opendir(argv[i]);
        if (!d) return 2;
        while (struct dirent* e = readdir(d)) {
            std::string path = std::string(argv[i]) + "/" + e->d_name;
            if (e->d_name[0] != '.' && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) inputs.push_back(path);
        }
        closedir(d);
    }
    std::sort(inputs.begin(), inputs.end());
    signal(SIGABRT, OnAbort);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(SayWhich);
#endif
    for (const std::string& path : inputs) {
        std::vector<uint8_t> ab;
        if (!ReadFile(path, &ab)) {
            fprintf(stderr, "%s: cannot read\n", path.c_str());
            return 2;
        }
        s_pszCurrent = path.c_str();
        uint8_t* p = (uint8_t*)malloc(ab.size() ? ab.size() : 1);
        std::copy(ab.begin(), ab.end(), p);
        LLVMFuzzerTestOneInput(p, ab.size());
        free(p);
    }
    printf("%zu inputs\n", inputs.size());
    return inputs.empty() ? 1 : 0;
}
