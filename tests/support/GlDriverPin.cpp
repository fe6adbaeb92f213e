#include "GlDriverPin.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>

void PinLoadedGlDrivers()
{
    dl_iterate_phdr (
        [] (dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            const auto length = name != nullptr ? std::strlen (name) : 0;
            constexpr const char suffix[] = "_dri.so";
            constexpr auto suffixLength = sizeof (suffix) - 1;
            if (length > suffixLength && std::strcmp (name + length - suffixLength, suffix) == 0)
                dlopen (name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE); // already loaded: only marks it
            return 0;
        },
        nullptr);
}
