// libFuzzer target: the host's state blob and the state document inside it.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::loadStateBlob (data, size);
    return 0;
}
