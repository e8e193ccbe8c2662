/*
 * Wraps one dynamic library opened with dlopen: loading yields the module's entry point, other
 * symbols are looked up through the same handle, and unloading or destruction gives the handle
 * back. A null handle means that nothing is loaded; symbol lookups then give null and Unload()
 * does nothing.
 */
#include "OXASharedLibrary.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

const char* OXASharedLibrary::LoadFailure::GetStringRepresentation() const
{
    return "Shared Library Load Failure";
}

const char* OXASharedLibrary::UnloadFailure::GetStringRepresentation() const
{
    return "Shared Library UnLoad Failure";
}

OXASharedLibrary::OXASharedLibrary(const OXAFileSpecification& file_i) : myFile(file_i)
{
}

OXASharedLibrary::~OXASharedLibrary()
{
    if (myLibraryHandle)
        dlclose(myLibraryHandle);
}

namespace {

// dlopen searches the library path for a name without a delimiter; a module
// file is always the file itself.
OXAString GetLoadablePathname(const OXAFileSpecification& file_i)
{
    OXAString path = file_i.GetOperatingSystemPathname();
    if (!strchr(path.GetCStringAccess(), OXAFileSystemItem::kPlatformPathDelimiter))
        path.Prepend("./");
    return path;
}

} // namespace

OXAAPI_ProcessOXARequestProc OXASharedLibrary::Load()
{
    // Closed only after the new dlopen, so that loading the same file again does not drop its
    // count to zero and unmap it in between.
    void* earlierHandle = myLibraryHandle;
    myLibraryHandle = nullptr;
    myEntryPoint = nullptr;

    OXAString path = GetLoadablePathname(myFile);
    // RTLD_NOW makes an unresolved symbol fail here and not at its first call; RTLD_LOCAL keeps
    // the module's symbols from resolving those of libraries loaded later.
    void* handle = dlopen(path.GetCStringAccess(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
        myLibraryHandle = handle;
        myEntryPoint = reinterpret_cast<OXAAPI_ProcessOXARequestProc>(dlsym(handle, kOXAModuleEntryPointName));
    } else {
        const char* loaderText = dlerror();
        fprintf(stderr, "dlopen failed %s errno %s\n", path.GetCStringAccess(), loaderText ? loaderText : "");
    }
    // Opened again, the loader counted one more reference; the wrapper keeps one.
    if (earlierHandle)
        dlclose(earlierHandle);
    return myEntryPoint;
}

void OXASharedLibrary::Unload()
{
    if (!myLibraryHandle)
        return;
    // The members are cleared before dlclose, so a throw leaves the object unloaded and the
    // destructor does not close the handle twice.
    void* handle = myLibraryHandle;
    myLibraryHandle = nullptr;
    myEntryPoint = nullptr;
    if (dlclose(handle) != 0)
        throw UnloadFailure();
}

void* OXASharedLibrary::GetSymbolAddress(const char* symbolName_i) const
{
    if (!myLibraryHandle || !symbolName_i)
        return nullptr;
    return dlsym(myLibraryHandle, symbolName_i);
}
