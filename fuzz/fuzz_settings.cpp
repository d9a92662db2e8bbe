// libFuzzer target: the settings file reader.
#include "readers.h"

#include <cstdio>
#include <cstdlib>

// An empty result means the input passed; otherwise the abort makes libFuzzer record the input as
// a crash.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QString problem = Check_SettingsReader(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "settings reader: %s\n", qPrintable(problem));
        std::abort();
    }
    return 0;
}
